#include "offline/toolkit/makewind.h"

#include <algorithm>
#include <cstdint>

#include "offline/toolkit/basics.h"

namespace toolkit {

namespace {

struct FrameChars {
  char topLeft, horizontal, topRight, vertical, bottomLeft, bottomRight;
};

constexpr FrameChars kFrames[5] = {
    {' ', ' ', ' ', ' ', ' ', ' '},
    {'\xDA', '\xC4', '\xBF', '\xB3', '\xC0', '\xD9'},
    {'\xC9', '\xCD', '\xBB', '\xBA', '\xC8', '\xBC'},
    {'\xD6', '\xC4', '\xB7', '\xBA', '\xD3', '\xBD'},
    {'\xD5', '\xCD', '\xB8', '\xB3', '\xD4', '\xBE'},
};

void DrawBox(platform::TextScreen& screen, int top, int left, int bottom, int right,
             const FrameChars& f, const std::string& title, uint8_t attr) {
  const int inner = std::max(0, right - left + 1);
  const int width = inner + 2;
  std::string topLine = f.topLeft + std::string(inner, f.horizontal) + f.topRight;
  const std::string middleLine = f.vertical + std::string(inner, ' ') + f.vertical;
  const std::string bottomLine = f.bottomLeft + std::string(inner, f.horizontal) + f.bottomRight;
  const int titleLength = static_cast<int>(title.size());
  if (!title.empty() && titleLength <= width - 5) {
    const int start = Nearest(width / 2.0 - (titleLength + 1) / 2.0);  // 1-based position
    topLine.replace(static_cast<size_t>(start - 1), title.size() + 2, "[" + title + "]");
  }
  screen.WriteText(top - 1, left - 1, topLine, attr);
  for (int row = top; row <= bottom; ++row) screen.WriteText(row, left - 1, middleLine, attr);
  screen.WriteText(bottom + 1, left - 1, bottomLine, attr);
}

}  // namespace

void MAKEWIND(platform::TextScreen& screen, int top, int left, int bottom, int right, int frame,
              int fg, int bg, int& explode, int& shadow, const std::string& title, int& status) {
  status = kStatusOk;
  if (frame < 0 || frame > 4) frame = 0;
  const uint8_t attr = Attr(fg, bg);
  const FrameChars& chars = kFrames[frame];

  if (explode == 0) {
    DrawBox(screen, top, left, bottom, right, chars, title, attr);
  } else {
    int curLeft = left + (right - left) / 2;
    int curRight = right - (right - left) / 2;
    int curTop = top + (bottom - top) / 2;
    int curBottom = bottom - (bottom - top) / 2;
    do {
      curLeft = std::max(left, curLeft - 3);
      curRight = std::min(right, curRight + 3);
      curTop = std::max(top, curTop - 1);
      curBottom = std::min(bottom, curBottom + 1);
      DrawBox(screen, curTop, curLeft, curBottom, curRight, chars, title, attr);
    } while (curLeft != left || curRight != right || curTop != top || curBottom != bottom);
    explode = 0;
  }

  if (shadow != 0) {
    const int s = left - 3;
    if (s < 1 || s > 80) {
      shadow = 0;
      return;
    }
    auto shade = [&screen](int row, int col) {
      if (row < 1 || row > screen.rows() || col < 1 || col > screen.cols()) return;
      screen.WriteText(row, col, std::string(1, static_cast<char>(screen.ReadChar(row, col))),
                       0x07);
    };
    for (int row = top; row <= bottom + 2; ++row) {
      shade(row, s);
      shade(row, s + 1);
    }
    for (int col = s; col <= right; ++col) shade(bottom + 2, col);
  }
}

void Window(platform::TextScreen& screen, int top, int left, int bottom, int right,
            const WindowStyle& style) {
  int explode = style.explode ? 1 : 0, shadow = style.shadow ? 1 : 0, status = kStatusOk;
  MAKEWIND(screen, top, left, bottom, right, style.frame, style.fg, style.bg, explode, shadow,
           style.title, status);
}

}  // namespace toolkit
