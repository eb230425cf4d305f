#include "offline/toolkit/barmenu.h"

#include <algorithm>
#include <cstdint>

#include "offline/toolkit/basics.h"
#include "offline/toolkit/makewind.h"

namespace toolkit {

namespace keys = platform::keys;

namespace {

constexpr int kBarRow = 2;

class MenuBar {
 public:
  MenuBar(platform::TextScreen& screen, int fg, int bg, int slotWidth, int menus,
          const std::vector<int>& widths, const std::vector<int>& counts,
          const std::vector<std::vector<std::string>>& items)
      : screen_(screen),
        fg_(fg),
        bg_(bg),
        slotWidth_(std::max(1, slotWidth)),
        menus_(menus),
        widths_(widths),
        counts_(counts),
        items_(items) {}

  int menu() const { return menu_; }
  int current() const { return current_; }
  int menus() const { return menus_; }
  int itemCount() const { return ItemCount(menu_); }

  void Open(int m) {
    Close();
    menu_ = m;
    barSave_ = screen_.SaveRect(kBarRow, 1, kBarRow, 80);
    left_ = 3 + (m - 1) * slotWidth_;
    width_ = 0;
    for (int k = 1; k <= ItemCount(m); ++k)
      width_ = std::max(width_, static_cast<int>(Item(m, k).size()));
    bottom_ = 3 + ItemCount(m);
    right_ = left_ + width_ - 1;
    pullSave_ = screen_.SaveRect(3, left_ - 1, bottom_ + 1, right_ + 1);
    open_ = true;

    screen_.MouseHide();
    const int titleCol = 2 + (m - 1) * slotWidth_;
    std::string title;
    for (int c = titleCol; c < titleCol + slotWidth_; ++c)
      title.push_back(static_cast<char>(screen_.ReadChar(kBarRow, c)));
    screen_.WriteText(kBarRow, titleCol, title, static_cast<uint8_t>(fg_ * 16 + bg_));
    Window(screen_, 4, left_, bottom_, right_,
           {.frame = 4, .fg = fg_, .bg = bg_, .explode = false});
    current_ = 1;
    DrawItems();
  }

  void Close() {
    if (!open_) return;
    screen_.RestoreRect(pullSave_);
    screen_.RestoreRect(barSave_);
    open_ = false;
  }

  void DrawItems() {
    screen_.MouseHide();
    for (int k = 1; k <= ItemCount(menu_); ++k) {
      std::string text = Item(menu_, k);
      text.resize(static_cast<size_t>(width_), ' ');
      screen_.WriteText(3 + k, left_, text, k == current_ ? Attr(bg_, fg_) : Attr(fg_, bg_));
    }
    screen_.MouseShow();
  }

  void SetCurrent(int k) { current_ = k; }
  void PointAtCurrent() { screen_.MouseMove(3 + current_, left_); }

  // Down (+1) or Up (-1): one item on, round the ends, then over one separator.
  void Step(int direction) {
    const int n = ItemCount(menu_);
    auto next = [&](int k) { return (k - 1 + direction + n) % n + 1; };
    current_ = next(current_);
    if (IsSeparator(current_)) current_ = next(current_);
  }

  // Case-sensitive search of the open menu after the current item; false when nothing else matches.
  bool Search(char typed) {
    const int n = ItemCount(menu_);
    for (int step = 1; step < n; ++step) {
      const int k = (current_ - 1 + step) % n + 1;
      const std::string& text = Item(menu_, k);
      const size_t at = text.find_first_not_of(' ');
      if (at != std::string::npos && text[at] == typed) {
        current_ = k;
        return true;
      }
    }
    return false;
  }

  // The item of the open menu under the pointer, or 0.
  int ItemAt(platform::MousePoint p) const {
    if (p.row < 4 || p.row > bottom_ || p.col < left_ || p.col > right_) return 0;
    return p.row - 3;
  }

  // The menu whose title slot is under a pointer on the bar row.
  int SlotAt(platform::MousePoint p) const {
    return std::clamp((p.col - 2) / slotWidth_ + 1, 1, menus_);
  }

 private:
  int ItemCount(int m) const {
    const size_t i = static_cast<size_t>(m - 1);
    return std::max(0, std::min(counts_[i], static_cast<int>(items_[i].size())));
  }
  const std::string& Item(int m, int k) const {
    return items_[static_cast<size_t>(m - 1)][static_cast<size_t>(k - 1)];
  }
  bool IsSeparator(int k) const {
    const size_t i = static_cast<size_t>(menu_ - 1);
    const int declared = i < widths_.size() ? widths_[i] : -1;
    const std::string& text = Item(menu_, k);
    return static_cast<int>(text.size()) == declared &&
           std::all_of(text.begin(), text.end(),
                       [](char ch) { return static_cast<uint8_t>(ch) == 196; });
  }

  platform::TextScreen& screen_;
  int fg_, bg_, slotWidth_, menus_;
  const std::vector<int>& widths_;
  const std::vector<int>& counts_;
  const std::vector<std::vector<std::string>>& items_;
  platform::SavedRect barSave_, pullSave_;
  bool open_ = false;
  int menu_ = 1, current_ = 1;
  int left_ = 0, right_ = 0, bottom_ = 0, width_ = 0;
};

}  // namespace

void BARMENU(platform::TextScreen& screen, const std::string& bar, int fg, int bg, int slotWidth,
             int menus, const std::vector<int>& widths, const std::vector<int>& counts,
             const std::vector<std::vector<std::string>>& items, int& menu, int& item,
             int& status) {
  status = kStatusOk;
  menus = std::min({menus, static_cast<int>(counts.size()), static_cast<int>(items.size())});
  const uint8_t barAttrBefore = screen.ReadAttr(kBarRow, 2);
  screen.WriteText(kBarRow, 2, bar, Attr(fg, bg));
  if (menus < 1) {
    menu = item = 0;
    screen.WriteText(kBarRow, 2, bar, barAttrBefore);
    return;
  }

  MenuBar menuBar(screen, fg, bg, slotWidth, menus, widths, counts, items);
  screen.MouseReset();
  menuBar.Open(1);
  menuBar.PointAtCurrent();

  auto finish = [&](int chosenMenu, int chosenItem) {
    menuBar.Close();
    screen.WriteText(kBarRow, 2, bar, barAttrBefore);
    screen.MouseHide();
    menu = chosenMenu;
    item = chosenItem;
  };

  for (;;) {
    bool busy = false;
    if (screen.mousePresent()) {
      const platform::MousePoint pointer = screen.MousePosition();
      const int presses = screen.MousePresses(platform::MouseButton::kLeft) +
                          screen.MousePresses(platform::MouseButton::kRight);
      if (pointer.row == kBarRow) {
        const int slot = menuBar.SlotAt(pointer);
        if (slot != menuBar.menu()) {
          menuBar.Open(slot);
          busy = true;
        }
      } else {
        const int under = menuBar.ItemAt(pointer);
        if (under != 0 && under != menuBar.current()) {
          menuBar.SetCurrent(under);
          menuBar.DrawItems();
          busy = true;
        }
        if (presses > 0) {
          if (under == 0) return finish(0, 0);
          return finish(menuBar.menu(), menuBar.current());
        }
      }
    }

    const std::string key = screen.InKey();
    if (key.empty()) {
      if (!busy) screen.WaitForInput(platform::kUntilInput);
      continue;
    }
    const int n = menuBar.itemCount();
    if (key == keys::kEnter && n > 0) return finish(menuBar.menu(), menuBar.current());
    if (key == keys::kEscape) return finish(0, 0);
    if (key == keys::kRight || key == keys::kLeft) {
      const int m = menuBar.menu();
      menuBar.Open(key == keys::kRight ? m % menus + 1 : (m + menus - 2) % menus + 1);
    } else if ((key == keys::kDown || key == keys::kUp) && n > 0) {
      menuBar.Step(key == keys::kDown ? 1 : -1);
      menuBar.DrawItems();
    } else if (!IsExtended(key) && key.size() == 1 && menuBar.Search(key[0])) {
      menuBar.DrawItems();
    } else {
      ErrorTone(screen);
      continue;
    }
    menuBar.PointAtCurrent();
  }
}

}  // namespace toolkit
