// Framed boxes: frame characters by style, a centred title, a fill and a shadow that darkens
// what the local screen shows beside and below the box.
#include "door/portico/boxit.h"

#include <cstdint>
#include <string>

#include "door/portico/display.h"
#include "platform/cellbuffer.h"
#include "platform/localconsole.h"

namespace portico {
namespace {

struct Frame {
  uint8_t topLeft, topRight, bottomLeft, bottomRight, vertical, horizontal, beforeTitle, afterTitle;
};

Frame FrameOf(BoxFrame frame) {
  switch (frame) {
    case BoxFrame::kSingle:
      return {218, 191, 192, 217, 179, 196, 180, 195};
    case BoxFrame::kDouble:
      return {201, 187, 200, 188, 186, 205, 181, 198};
    case BoxFrame::kDoubleSides:
      return {214, 183, 211, 189, 186, 196, 180, 195};
    case BoxFrame::kDoubleTopAndBottom:
      return {213, 184, 212, 190, 179, 205, 181, 198};
    case BoxFrame::kBlank:
      break;
  }
  return {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
}

std::string Repeat(uint8_t ch, int count) {
  return count > 0 ? std::string(static_cast<size_t>(count), static_cast<char>(ch)) : std::string();
}

std::string Char(uint8_t ch) { return std::string(1, static_cast<char>(ch)); }

// Rewrites the cells from `fromCol` to `toCol` of `row` with the characters the local screen
// shows there, darkened, on `shadowBg`.
void Shade(Session& session, int row, int fromCol, int toCol, int shadowBg) {
  // The shadow stays in the caller's rows; the status rows are not the caller's screen.
  if (row < 1 || row > 23) return;
  if (toCol > 80) toCol = 80;
  if (fromCol > toCol) return;
  const auto& cells = session.console().cells();
  std::string text;
  int lastFg = 0;
  for (int col = fromCol; col <= toCol; ++col) {
    const platform::Cell cell = cells.At(row, col);
    text.push_back(static_cast<char>(cell.ch));
    lastFg = cell.attr & 0x0F;
  }
  const int fg = (lastFg >= 9 && lastFg <= 15) ? lastFg - 8 : 8;
  PutText(session, text, {.fg = fg, .bg = shadowBg, .row = row, .col = fromCol});
}

}  // namespace

void DrawBox(Session& session, const BoxArea& area, const BoxStyle& style) {
  const int top = area.top;
  const int left = area.left;
  const int bottom = area.bottom;
  const int right = area.right;
  const int frameFg = style.frameFg;
  const int frameBg = style.frameBg;
  const Frame frame = FrameOf(style.frame);
  const int inner = right - left - 1;
  const bool fill = style.fillFg != 0 || style.fillBg != 0;
  std::string_view title = style.title;
  if (static_cast<int>(title.size()) > inner - 4) title = {};
  const bool shadow = style.shadowBg >= 0 && style.shadowBg <= 7;

  if (title.empty()) {
    PutText(session, Char(frame.topLeft) + Repeat(frame.horizontal, inner) + Char(frame.topRight),
            {.fg = frameFg, .bg = frameBg, .row = top, .col = left});
  } else {
    const std::string padded = " " + std::string(title) + " ";
    const int rest = inner - static_cast<int>(padded.size());
    const int v = rest / 2 - 1;
    PutText(session, Char(frame.topLeft) + Repeat(frame.horizontal, v) + Char(frame.beforeTitle),
            {.fg = frameFg, .bg = frameBg, .row = top, .col = left});
    PutText(session, padded, {.fg = style.titleFg, .bg = style.titleBg});
    PutText(session,
            Char(frame.afterTitle) + Repeat(frame.horizontal, rest % 2 != 0 ? v + 1 : v) +
                Char(frame.topRight),
            {.fg = frameFg, .bg = frameBg});
  }

  for (int row = top + 1; row <= bottom - 1; ++row) {
    PutText(session, Char(frame.vertical), {.fg = frameFg, .bg = frameBg, .row = row, .col = left});
    if (fill) {
      PutText(session, Repeat(static_cast<uint8_t>(style.fillChar), inner),
              {.fg = style.fillFg, .bg = style.fillBg});
    }
    PutText(session, Char(frame.vertical),
            {.fg = frameFg, .bg = frameBg, .row = row, .col = right});
    if (shadow) Shade(session, row, right + 1, right + 2, style.shadowBg);
  }

  PutText(session,
          Char(frame.bottomLeft) + Repeat(frame.horizontal, inner) + Char(frame.bottomRight),
          {.fg = frameFg, .bg = frameBg, .row = bottom, .col = left});
  if (shadow) {
    Shade(session, bottom, right + 1, right + 2, style.shadowBg);
    Shade(session, bottom + 1, left + 2, right + 2, style.shadowBg);
  }
  if (fill) session.console().SetAttribute(platform::MakeAttr(style.fillFg, style.fillBg));
}

}  // namespace portico
