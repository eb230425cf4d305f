/*
 * Runs a pick list on a text screen until the user chooses an item or gives up. POPLIST trims the
 * items to their visible text, measures them, places and draws the window, then loops: each pass
 * looks at the mouse first and reads a key if no press gave an action. Both sources are reduced to
 * one action, which ends the list or moves the highlight. PickList holds the state they share, the
 * view and the current item, and must be placed before anything is drawn. After a move the items
 * are redrawn and the pointer is put on the highlight.
 */
#include "offline/toolkit/poplist.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <utility>

#include "offline/toolkit/basics.h"
#include "offline/toolkit/makewind.h"
#include "offline/toolkit/setquad.h"

namespace toolkit {

namespace keys = platform::keys;

// The search starts at index 1, so "\0Z" stays whole while "Apple\0hidden part" becomes "Apple".
// An empty item finds no NUL and comes back empty.
std::string DisplayedText(const std::string& item) {
  const size_t nul = item.find('\0', 1);
  return nul == std::string::npos ? item : item.substr(0, nul);
}

namespace {

// kNone has two uses in POPLIST: before the keyboard is read it means no press asked for anything,
// and after KeyAction it means the key may be search text.
enum class Action { kNone, kDown, kUp, kPageDown, kPageUp, kHome, kEnd, kEnter, kEscape };

// The list while it is open: its geometry, its view and the current item.
class PickList {
 public:
  // count_ is taken from shown_ after the move, which works because shown_ is declared, and so
  // initialised, before count_. The highlight is the list colours swapped.
  PickList(platform::TextScreen& screen, std::vector<std::string> shown, int visible, int fg,
           int bg)
      : screen_(screen),
        shown_(std::move(shown)),
        count_(static_cast<int>(shown_.size())),
        visible_(visible),
        listAttr_(Attr(fg, bg)),
        currentAttr_(Attr(bg, fg)) {}

  // These are interior bounds; the frame lies one cell outside. With top 6 and 4 visible rows the
  // title is on row 6, the rule on 7, the items on 8 to 11, and bottom_ is 11.
  void Place(int top, int left, int width) {
    top_ = top;
    left_ = left;
    width_ = width;
    bottom_ = top + visible_ + 1;
    right_ = left + width - 1;
  }
  int top() const { return top_; }
  int left() const { return left_; }
  int bottom() const { return bottom_; }
  int right() const { return right_; }
  int current() const { return current_; }
  bool allVisible() const { return visible_ >= count_; }

  // With 10 items and 4 rows, choice 3 keeps the view at item 1, choice 5 starts it at 5, and
  // choice 9 starts it at 7 so that the page stays full.
  void Start(int choice) {
    current_ = (choice >= 1 && choice <= count_) ? choice : 1;
    first_ = 1;
    if (current_ > visible_) ShowFrom(current_);
  }

  void DrawFixedRows(const std::string& title, uint8_t titleAttr) {
    std::string titleLine = title;
    const int length = static_cast<int>(title.size());
    if (length != width_) {
      titleLine.assign(static_cast<size_t>(width_), ' ');
      // The start is a 1-based column within the row: for width 19 and a title of 4 it is 7 + 1 =
      // 8, which leaves seven blanks in front.
      const int start = Nearest(width_ / 2.0 - length / 2.0 - 0.5) + 1;
      for (int i = 0; i < length; ++i) {
        const int at = start - 1 + i;
        if (at >= 0 && at < width_)
          titleLine[static_cast<size_t>(at)] = title[static_cast<size_t>(i)];
      }
    }
    screen_.WriteText(top_, left_, titleLine, titleAttr);
    screen_.WriteText(top_ + 1, left_, std::string(static_cast<size_t>(width_), '\xCD'), listAttr_);
    // The lower marker goes on the frame row, so the window must already be drawn. Press reads
    // these arrow characters back from the screen, so changing them here means changing them
    // there.
    if (!allVisible()) {
      const std::string marker = " \x1E \xCD \x1F ";
      const int col = Nearest(left_ + (right_ - left_) / 2.0 - 3);
      screen_.WriteText(top_ + 1, col, marker, listAttr_);
      screen_.WriteText(bottom_ + 1, col, marker, listAttr_);
    }
  }

  void DrawItems() {
    screen_.MouseHide();
    for (int row = 0; row < visible_; ++row) {
      const int item = first_ + row;
      std::string text = item <= count_ ? shown_[static_cast<size_t>(item - 1)] : "";
      // Padding to the full width wipes what a longer item left on the row and carries the
      // highlight across it.
      text.resize(static_cast<size_t>(width_), ' ');
      screen_.WriteText(top_ + 2 + row, left_, text, item == current_ ? currentAttr_ : listAttr_);
    }
    screen_.MouseShow();
  }

  // The pointer follows the highlight, so a resting pointer does not pull it back.
  void PointAtCurrent() { screen_.MouseMove(top_ + 2 + (current_ - first_), left_); }

  // The item under a pointer on an item row, or 0.
  int ItemAt(platform::MousePoint p) const {
    if (p.row < top_ + 2 || p.row > bottom_ || p.col < left_ || p.col > right_) return 0;
    const int item = first_ + (p.row - (top_ + 2));
    return item <= count_ ? item : 0;
  }

  // The view is not adjusted, so the item must already be on display, as one returned by ItemAt
  // is.
  void SetCurrent(int item) { current_ = item; }

  // What a button press does with the pointer at `p`.
  Action Press(platform::MousePoint p) const {
    // POPLIST has already moved the highlight to an item under the pointer, so a press on a listed
    // item arrives here as a press on the current one. ItemAt's 0 cannot match, since current_
    // starts at 1.
    if (ItemAt(p) == current_) return Action::kEnter;
    if (p.col < left_ - 1 || p.col > right_ + 1) return Action::kEscape;
    // On the upper marker row everything but the down arrow pages up; on the lower one everything
    // but the up arrow pages down. The frame columns count as part of these rows.
    if (!allVisible() && p.row == top_ + 1) {
      return screen_.ReadChar(p.row, p.col) == 0x1F ? Action::kPageDown : Action::kPageUp;
    }
    if (!allVisible() && p.row == bottom_ + 1) {
      return screen_.ReadChar(p.row, p.col) == 0x1E ? Action::kPageUp : Action::kPageDown;
    }
    return Action::kEscape;
  }

  // Carries out a moving key; false when it was refused (the caller sounds the error tone).
  bool Move(Action action) {
    // Each case keeps current_ between first_ and last(). A refused move changes nothing, so the
    // caller need not redraw.
    switch (action) {
      case Action::kDown:
        if (current_ < count_) {
          ++current_;
          if (current_ > last()) ++first_;
          return true;
        }
        // Wrapping round is for lists that fit whole; there the view stays at item 1.
        if (!allVisible()) return false;
        current_ = first_ = 1;
        return true;
      case Action::kUp:
        if (current_ > 1) {
          --current_;
          if (current_ < first_) --first_;
          return true;
        }
        if (!allVisible()) return false;
        current_ = count_;
        return true;
      case Action::kPageDown:
        // With 10 items and 4 rows, Page Down from item 1 goes to 5, then to 10 with the view
        // clamped to start at 7, then home to 1. If all items fit it acts as Home, and is refused
        // on item 1.
        if (current_ + visible_ > count_ && last() == count_) return Move(Action::kHome);
        current_ += visible_;
        first_ += visible_;
        if (first_ + visible_ - 1 > count_) {
          first_ = std::max(1, count_ - visible_ + 1);
          current_ = count_;
        }
        return true;
      case Action::kPageUp:
        // Less than a page above the current item wraps to the end: from item 2 of 10 with 4 rows
        // it goes to 10, while from 9 it goes to 5.
        if (current_ - visible_ < 1) return Move(Action::kEnd);
        current_ -= visible_;
        first_ = std::max(1, first_ - visible_);
        return true;
      case Action::kHome:
        if (current_ == 1) return false;
        current_ = first_ = 1;
        return true;
      case Action::kEnd:
        if (current_ == count_) return false;
        current_ = count_;
        first_ = std::max(1, count_ - visible_ + 1);
        return true;
      default:
        return false;
    }
  }

  // Searches the items after the current one, once round the list, for one whose first
  // non-blank character is `typed` (case ignored); false when there is none.
  bool Search(char typed) {
    const int wanted = std::tolower(static_cast<unsigned char>(typed));
    // Stopping before count_ steps leaves out the current item, so a letter that matches nothing
    // else is reported as not found. From item 3 of 5, step 3 gives (2 + 3) % 5 + 1 = 1.
    for (int step = 1; step < count_; ++step) {
      const int item = (current_ - 1 + step) % count_ + 1;
      const std::string& text = shown_[static_cast<size_t>(item - 1)];
      const size_t at = text.find_first_not_of(' ');
      if (at == std::string::npos) continue;
      if (std::tolower(static_cast<unsigned char>(text[at])) == wanted) {
        current_ = item;
        if (item < first_ || item > last()) ShowFrom(item);
        return true;
      }
    }
    return false;
  }

 private:
  int last() const { return std::min(first_ + visible_ - 1, count_); }
  // The view starting at `item`, or ending at the last item when fewer than a page follow it.
  void ShowFrom(int item) { first_ = std::max(1, std::min(item, count_ - visible_ + 1)); }

  platform::TextScreen& screen_;
  std::vector<std::string> shown_;
  int count_;
  int visible_;
  uint8_t listAttr_;
  uint8_t currentAttr_;
  int top_ = 0, left_ = 0, bottom_ = 0, right_ = 0, width_ = 0;
  // First item in view and highlighted item, both numbered from 1; shown_ is indexed with one
  // less.
  int first_ = 1;
  int current_ = 1;
};

Action KeyAction(const std::string& key) {
  if (key == keys::kDown) return Action::kDown;
  if (key == keys::kUp) return Action::kUp;
  if (key == keys::kPageDown) return Action::kPageDown;
  if (key == keys::kPageUp) return Action::kPageUp;
  if (key == keys::kHome) return Action::kHome;
  if (key == keys::kEnd) return Action::kEnd;
  if (key == keys::kEnter) return Action::kEnter;
  if (key == keys::kEscape) return Action::kEscape;
  return Action::kNone;
}

}  // namespace

void POPLIST(platform::TextScreen& screen, const std::string& title, int visible, int count,
             const std::vector<std::string>& items, int fg, int bg, int titleFg, int titleBg,
             const std::string& position, int& shadow, int& choice, int& status) {
  status = kStatusOk;
  // A count larger than the vector is cut to it. With nothing to show, the call returns before
  // touching the screen, with choice 0 and an OK status.
  count = std::min(count, static_cast<int>(items.size()));
  if (count < 1) {
    choice = 0;
    return;
  }
  visible = std::clamp(visible, 1, count);

  std::vector<std::string> shown;
  int width = static_cast<int>(title.size());
  for (int k = 0; k < count; ++k) {
    shown.push_back(DisplayedText(items[static_cast<size_t>(k)]));
    width = std::max(width, static_cast<int>(shown.back().size()));
  }
  PickList list(screen, std::move(shown), visible, fg, bg);

  int top = 0;
  int left = 0;
  const Position where = ReadPosition(position, 2);
  if (where.rowColumn) {
    const RowColumn at = PulledOntoScreen(where, width);
    // The position names the border row, so "5:10" puts the title on row 6.
    top = at.row + 1;
    left = at.column;
  } else {
    int quadrant = where.quadrant;
    int centreRow = 0, centreCol = 0, quadStatus = 0;
    SETQUAD(quadrant, centreRow, centreCol, width, visible, quadStatus);
    // The interior is the items plus title and rule: 3 items make 5 rows, so the top is 2 above
    // the centre row.
    top = Nearest(centreRow - ((visible + 2) / 2.0 - 0.5));
    left = Nearest(centreCol - (width / 2.0 - 0.5));
  }
  list.Place(top, left, width);

  screen.MouseReset();
  int noExplode = 0, makeStatus = 0;
  MAKEWIND(screen, list.top(), list.left(), list.bottom(), list.right(), 4, fg, bg, noExplode,
           shadow, "", makeStatus);
  list.DrawFixedRows(title, Attr(titleFg, titleBg));
  list.Start(choice);
  list.DrawItems();
  list.PointAtCurrent();
  // Reading the counts discards them, so a press made before the list opened does not choose an
  // item.
  screen.MousePresses(platform::MouseButton::kLeft);
  screen.MousePresses(platform::MouseButton::kRight);

  for (;;) {
    Action action = Action::kNone;
    bool busy = false;
    if (screen.mousePresent()) {
      const platform::MousePoint pointer = screen.MousePosition();
      const int under = list.ItemAt(pointer);
      // Hovering moves the highlight by itself. The busy flag then skips the wait, so mouse and
      // keyboard are polled again at once.
      if (under != 0 && under != list.current()) {
        list.SetCurrent(under);
        list.DrawItems();
        busy = true;
      }
      const int presses = screen.MousePresses(platform::MouseButton::kLeft) +
                          screen.MousePresses(platform::MouseButton::kRight);
      if (presses > 0) action = list.Press(pointer);
    }
    if (action == Action::kNone) {
      const std::string key = screen.InKey();
      if (key.empty()) {
        if (!busy) screen.WaitForInput(platform::kUntilInput);
        continue;
      }
      action = KeyAction(key);
      if (action == Action::kNone) {
        // An extended key is never used as search text; it sounds the tone straight away.
        if (IsExtended(key) || !list.Search(key[0])) {
          ErrorTone(screen);
        } else {
          list.DrawItems();
          list.PointAtCurrent();
        }
        continue;
      }
    }
    if (action == Action::kEnter || action == Action::kEscape) {
      choice = action == Action::kEnter ? list.current() : 0;
      screen.MouseHide();
      return;
    }
    if (!list.Move(action)) {
      ErrorTone(screen);
      continue;
    }
    list.DrawItems();
    list.PointAtCurrent();
  }
}

}  // namespace toolkit
