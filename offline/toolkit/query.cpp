/*
 * Shows a message box with two buttons and waits until one is chosen or the box is dismissed.
 * LayOut works out the whole geometry once, and the drawing code and the mouse tests both read it,
 * so they agree on where things are. After that the highlighted button is the one thing that
 * changes; keys and presses alter it and DrawButtons repaints. The result goes back through the
 * answer argument: 0 or 1 for a button, -1 for Escape or a press outside the box.
 */
#include "offline/toolkit/query.h"

#include <algorithm>
#include <cstdint>

#include "offline/toolkit/basics.h"
#include "offline/toolkit/makewind.h"
#include "offline/toolkit/setquad.h"
#include "platform/text.h"

namespace toolkit {

namespace keys = platform::keys;

namespace {

// The box colours stay separate because Window takes them that way; the other four are packed
// attributes ready for WriteText.
struct DialogColours {
  int boxFg, boxBg;
  uint8_t title, message, selected, other;
};

// Any style other than 1 gets the second set.
DialogColours ColoursFor(int style) {
  if (style == 1) return {15, 4, 207, Attr(7, 4), Attr(0, 7), Attr(7, 4)};
  return {0, 6, Attr(0, 6), Attr(0, 6), Attr(0, 7), Attr(0, 6)};
}

// An odd blank goes behind the text: "Yes" in 8 columns gets 2 in front and 3 behind. Text that is
// already wide enough is returned uncut.
std::string Centred(const std::string& text, int width) {
  const int length = static_cast<int>(text.size());
  if (length >= width) return text;
  const int front = (width - length) / 2;
  return std::string(static_cast<size_t>(front), ' ') + text +
         std::string(static_cast<size_t>(width - length - front), ' ');
}

// The columns are those of the text; the button's frame takes one more on each side.
struct Button {
  std::string text;
  int left = 0;
  int right = 0;
};

// Where everything of the box goes: the interior top..bottom, left..right, its centre column,
// the padded title and the two buttons of one width on their row.
struct DialogLayout {
  int top = 0, left = 0, bottom = 0, right = 0, middle = 0;
  std::string heading;
  int buttonWidth = 0;
  int buttonRow = 0;
  Button buttons[2];

  // The frame around the interior counts as inside, so pressing on it does not dismiss the box.
  bool Inside(platform::MousePoint p) const {
    return p.row >= top - 1 && p.row <= bottom + 1 && p.col >= left - 1 && p.col <= right + 1;
  }
  // The button under the pointer (its text row and the frame around it), or -1.
  int ButtonAt(platform::MousePoint p) const {
    if (p.row < buttonRow - 1 || p.row > buttonRow + 1) return -1;
    for (int i = 0; i < 2; ++i) {
      if (p.col >= buttons[i].left - 1 && p.col <= buttons[i].right + 1) return i;
    }
    return -1;
  }
};

// Reads the first count entries of lines without a check, so the caller must have limited count to
// their number.
DialogLayout LayOut(int count, const std::vector<std::string>& lines, const std::string& position,
                    const std::string& title, const std::string& button1,
                    const std::string& button2) {
  DialogLayout box;
  std::string heading = platform::Trim(title);
  box.buttons[0].text = Centred(platform::Trim(button1), 8);
  box.buttons[1].text = Centred(platform::Trim(button2), 8);
  // Buttons are at least 8 wide, and the narrower is centred again to match the wider, so one
  // width serves both.
  const int b = static_cast<int>(std::max(box.buttons[0].text.size(), box.buttons[1].text.size()));
  for (Button& button : box.buttons) button.text = Centred(button.text, b);
  box.buttonWidth = b;

  // The buttons reach from middle - b - 4 to middle + b + 3, which is 2 * b + 8 columns; the box
  // may not be narrower than that. The 2 added to the width below leave a blank column at each
  // side.
  int contentWidth = std::max(static_cast<int>(heading.size()), 2 * b + 8);
  for (int k = 0; k < count; ++k)
    contentWidth = std::max(contentWidth, static_cast<int>(lines[static_cast<size_t>(k)].size()));
  const std::string pad(static_cast<size_t>((contentWidth - static_cast<int>(heading.size())) / 2),
                        ' ');
  box.heading = pad + heading + pad;
  const int width = contentWidth + 2;

  const Position where = ReadPosition(position, 1);
  if (where.rowColumn) {
    const RowColumn at = PulledOntoScreen(where, width);
    box.top = at.row + 1;
    box.left = at.column;
    const int right = box.left + width - 1;
    // Here the left edge is given and the centre follows from it; in the quadrant case SETQUAD
    // supplies the centre and the left edge follows. For left 10 and width 26 the centre is 23,
    // and 8-wide buttons take columns 11 to 18 and 27 to 34.
    box.middle = Nearest(box.left + (right - box.left) / 2.0 + 0.5);
  } else {
    int quadrant = where.quadrant;
    int centreRow = 0, quadStatus = 0;
    SETQUAD(quadrant, centreRow, box.middle, width + 8, count + 8, quadStatus);
    box.top = Nearest(centreRow - (count + 7) / 2.0);
    box.left = Nearest(box.middle - width / 2.0);
  }
  // The interior has count + 8 rows: rule, title, rule, a blank, the messages, a blank, and three
  // for the framed buttons. With 2 lines and top 5 the messages are on rows 9 and 10, the button
  // text on 13 and the bottom is 14.
  box.bottom = box.top + count + 7;
  box.right = box.left + width - 1;

  box.buttonRow = box.top + count + 6;
  box.buttons[0].left = box.middle - b - 4;
  box.buttons[0].right = box.middle - 5;
  box.buttons[1].left = box.middle + 4;
  box.buttons[1].right = box.middle + b + 3;
  return box;
}

// The exploding box with its rules, title and message lines.
void DrawBox(platform::TextScreen& screen, const DialogLayout& box, int count,
             const std::vector<std::string>& lines, const DialogColours& colours) {
  // The window has to come first, since the rules and texts are written over its interior.
  Window(screen, box.top, box.left, box.bottom, box.right,
         {.frame = 1, .fg = colours.boxFg, .bg = colours.boxBg});
  const uint8_t boxAttr = Attr(colours.boxFg, colours.boxBg);
  const std::string rule(static_cast<size_t>(box.right - box.left + 1), '\xCD');
  screen.WriteText(box.top, box.left, rule, boxAttr);
  screen.WriteText(box.top + 1, box.left, box.heading, colours.title);
  screen.WriteText(box.top + 2, box.left, rule, boxAttr);
  // This is the column after the left edge: centre 23 and width 26 give 11 when left is 10.
  const int messageCol = Nearest(box.middle - (box.right - box.left + 1) / 2.0 + 1);
  for (int k = 1; k <= count; ++k) {
    screen.WriteText(box.top + 3 + k, messageCol, lines[static_cast<size_t>(k - 1)],
                     colours.message);
  }
}

// Both buttons, each in a one-row window of its own colours.
void DrawButtons(platform::TextScreen& screen, const DialogLayout& box, int highlighted,
                 const DialogColours& colours) {
  screen.MouseHide();
  for (int i = 0; i < 2; ++i) {
    const Button& button = box.buttons[i];
    const uint8_t attr = i == highlighted ? colours.selected : colours.other;
    // The attribute is split back into foreground (low four bits) and background so that the frame
    // matches the text. The text is written after the window, which would otherwise cover it.
    Window(screen, box.buttonRow, button.left, box.buttonRow, button.right,
           {.frame = 1, .fg = attr & 15, .bg = attr >> 4, .explode = false});
    screen.WriteText(box.buttonRow, button.left, button.text, attr);
  }
  screen.MouseShow();
}

}  // namespace

void QUERY(platform::TextScreen& screen, int count, const std::vector<std::string>& lines,
           const std::string& position, const std::string& title, const std::string& button1,
           const std::string& keys1, const std::string& button2, const std::string& keys2,
           int style, int& answer) {
  count = std::clamp(count, 0, static_cast<int>(lines.size()));
  const DialogColours colours = ColoursFor(style);
  const DialogLayout box = LayOut(count, lines, position, title, button1, button2);

  screen.MouseReset();
  screen.MouseMove(1, 1);
  DrawBox(screen, box, count, lines, colours);
  // On entry answer picks the button highlighted first: 0 the first, anything else the second.
  int highlighted = answer == 0 ? 0 : 1;
  DrawButtons(screen, box, highlighted, colours);
  // The pointer starts in the middle of the highlighted button, so a press without moving chooses
  // it.
  screen.MouseMove(box.buttonRow, box.buttons[highlighted].left + box.buttonWidth / 2);
  // Reading the counts drops presses made before the box was ready.
  screen.MousePresses(platform::MouseButton::kLeft);
  screen.MousePresses(platform::MouseButton::kRight);

  // A key that moves the highlight; false when it does nothing here.
  auto takeKey = [&](char ch) {
    // Each list is looked at only while the other button is highlighted, so a character in both
    // lists switches back and forth, and a key for the button already highlighted is refused. Case
    // matters.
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
        if (!box.Inside(p)) return finish(-1);
        const int pressed = box.ButtonAt(p);
        // Pressing the highlighted button chooses it, while pressing the other one just highlights
        // it, so that one takes a second press. A press on no button gives -1, which never equals
        // the highlight.
        if (pressed == highlighted) return finish(pressed);
        // A press on the other button acts as the first key of its list.
        const std::string& keyList = pressed == 0 ? keys1 : keys2;
        // The check for pressed >= 0 matters because a press between the buttons also selects
        // keys2 above. A button with an empty key list does not react to a press while the other
        // is highlighted.
        if (pressed >= 0 && !keyList.empty() && takeKey(keyList[0]))
          DrawButtons(screen, box, highlighted, colours);
        continue;
      }
    }
    const std::string key = screen.InKey();
    if (key.empty()) {
      screen.WaitForInput(platform::kUntilInput);
      continue;
    }
    if (key == keys::kEnter) return finish(highlighted);
    if (key == keys::kEscape) return finish(-1);
    // With two buttons either arrow simply switches to the other one.
    if (key == keys::kRight || key == keys::kLeft) {
      highlighted = 1 - highlighted;
      DrawButtons(screen, box, highlighted, colours);
    } else if (!IsExtended(key) && key.size() == 1 && takeKey(key[0])) {
      DrawButtons(screen, box, highlighted, colours);
    } else {
      ErrorTone(screen);
    }
  }
}

}  // namespace toolkit
