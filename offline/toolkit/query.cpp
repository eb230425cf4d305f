#include "offline/toolkit/query.h"

#include <algorithm>
#include <cstdlib>

#include "offline/toolkit/basics.h"
#include "offline/toolkit/makewind.h"
#include "offline/toolkit/setquad.h"

namespace toolkit {

namespace keys = platform::keys;

namespace {

struct DialogColours {
  int boxFg, boxBg;
  uint8_t title, message, selected, other;
};

DialogColours ColoursFor(int style) {
  if (style == 1) return {15, 4, 207, Attr(7, 4), Attr(0, 7), Attr(7, 4)};
  return {0, 6, Attr(0, 6), Attr(0, 6), Attr(0, 7), Attr(0, 6)};
}

std::string Centred(const std::string& text, int width) {
  const int length = static_cast<int>(text.size());
  if (length >= width) return text;
  const int front = (width - length) / 2;
  return std::string(static_cast<size_t>(front), ' ') + text + std::string(static_cast<size_t>(width - length - front), ' ');
}

struct Button {
  std::string text;
  int left = 0;
  int right = 0;
};

}  // namespace

void QUERY(platform::TextScreen& screen, int count, const std::vector<std::string>& lines,
           const std::string& position, const std::string& title, const std::string& button1,
           const std::string& keys1, const std::string& button2, const std::string& keys2, int style,
           int& answer) {
  count = std::clamp(count, 0, static_cast<int>(lines.size()));
  const DialogColours colours = ColoursFor(style);

  std::string heading = TrimBlanks(title);
  Button buttons[2] = {{Centred(TrimBlanks(button1), 8)}, {Centred(TrimBlanks(button2), 8)}};
  const int b = static_cast<int>(std::max(buttons[0].text.size(), buttons[1].text.size()));
  for (Button& button : buttons) button.text = Centred(button.text, b);

  int contentWidth = std::max(static_cast<int>(heading.size()), 2 * b + 8);
  for (int k = 0; k < count; ++k) contentWidth = std::max(contentWidth, static_cast<int>(lines[static_cast<size_t>(k)].size()));
  const std::string pad(static_cast<size_t>((contentWidth - static_cast<int>(heading.size())) / 2), ' ');
  heading = pad + heading + pad;
  const int width = contentWidth + 2;

  int top = 0, left = 0, middle = 0;
  const Position where = ReadPosition(position, 1);
  if (where.rowColumn) {
    const RowColumn at = PulledOntoScreen(where, width);
    top = at.row + 1;
    left = at.column;
    const int right = left + width - 1;
    middle = Nearest(left + (right - left) / 2.0 + 0.5);
  } else {
    int quadrant = where.quadrant;
    int centreRow = 0, quadStatus = 0;
    SETQUAD(quadrant, centreRow, middle, width + 8, count + 8, quadStatus);
    top = Nearest(centreRow - (count + 7) / 2.0);
    left = Nearest(middle - width / 2.0);
  }
  const int bottom = top + count + 7;
  const int right = left + width - 1;

  screen.MouseReset();
  screen.MouseMove(1, 1);
  int explode = 1, noShadow = 0, status = 0;
  MAKEWIND(screen, top, left, bottom, right, 1, colours.boxFg, colours.boxBg, explode, noShadow, "", status);
  const uint8_t boxAttr = Attr(colours.boxFg, colours.boxBg);
  const std::string rule(static_cast<size_t>(width), '\xCD');
  screen.WriteText(top, left, rule, boxAttr);
  screen.WriteText(top + 1, left, heading, colours.title);
  screen.WriteText(top + 2, left, rule, boxAttr);
  const int messageCol = Nearest(middle - width / 2.0 + 1);
  for (int k = 1; k <= count; ++k) {
    screen.WriteText(top + 3 + k, messageCol, lines[static_cast<size_t>(k - 1)], colours.message);
  }

  const int buttonRow = top + count + 6;
  buttons[0].left = middle - b - 4;
  buttons[0].right = middle - 5;
  buttons[1].left = middle + 4;
  buttons[1].right = middle + b + 3;
  int highlighted = answer == 0 ? 0 : 1;
  auto drawButtons = [&]() {
    screen.MouseHide();
    for (int i = 0; i < 2; ++i) {
      const uint8_t attr = i == highlighted ? colours.selected : colours.other;
      int noExplode = 0, none = 0, st = 0;
      MAKEWIND(screen, buttonRow, buttons[i].left, buttonRow, buttons[i].right, 1, attr & 15, attr >> 4, noExplode,
               none, "", st);
      screen.WriteText(buttonRow, buttons[i].left, buttons[i].text, attr);
    }
    screen.MouseShow();
  };
  drawButtons();
  screen.MouseMove(buttonRow, buttons[highlighted].left + b / 2);
  screen.MousePresses(platform::MouseButton::kLeft);
  screen.MousePresses(platform::MouseButton::kRight);

  // A key that moves the highlight; false when it does nothing here.
  auto takeKey = [&](char ch) {
    if (highlighted == 1 && keys1.find(ch) != std::string::npos) {
      highlighted = 0;
      return true;
    }
    if (highlighted == 0 && keys2.find(ch) != std::string::npos) {
      highlighted = 1;
      return true;
    }
    return false;
  };
  auto finish = [&](int result) {
    answer = result;
    screen.MouseHide();
  };

  for (;;) {
    if (screen.mousePresent()) {
      const int presses = screen.MousePresses(platform::MouseButton::kLeft) +
                          screen.MousePresses(platform::MouseButton::kRight);
      if (presses > 0) {
        const platform::MousePoint p = screen.MousePosition();
        if (p.row < top - 1 || p.row > bottom + 1 || p.col < left - 1 || p.col > right + 1) return finish(-1);
        for (int i = 0; i < 2; ++i) {
          const bool onButton = p.row >= buttonRow - 1 && p.row <= buttonRow + 1 && p.col >= buttons[i].left - 1 &&
                                p.col <= buttons[i].right + 1;
          if (!onButton) continue;
          if (i == highlighted) return finish(i);
          const std::string& keyList = i == 0 ? keys1 : keys2;
          if (!keyList.empty() && takeKey(keyList[0])) drawButtons();
        }
        continue;
      }
    }
    const std::string key = screen.InKey();
    if (key.empty()) {
      screen.WaitForInput(kPollMilliseconds);
      continue;
    }
    if (key == keys::kEnter) return finish(highlighted);
    if (key == keys::kEscape) return finish(-1);
    if (key == keys::kRight || key == keys::kLeft) {
      highlighted = 1 - highlighted;
      drawButtons();
    } else if (!IsExtended(key) && key.size() == 1 && takeKey(key[0])) {
      drawButtons();
    } else {
      ErrorTone(screen);
    }
  }
}

}  // namespace toolkit
