// The offline programs' text screen: cell writes, rectangles, cursor output, keyboard, mouse,
// tone and time of day on an 80 x 25 cell buffer. TestTextScreen scripts it for tests;
// OpenTerminalScreen (textscreen_curses.cpp) shows it in a real terminal through the shared
// ncursesw back-end (platform/cursesterminal.h).
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cellbuffer.h"
#include "platform/clock.h"
#include "platform/pckeys.h"

namespace platform {

// The time of a TextScreen::WaitForInput that has no deadline: it sleeps until a key, the mouse
// or a change of the terminal's size may have come.
inline constexpr int kUntilInput = -1;

// Keys as the keyboard poll reports them: one character, or NUL and the scan code (the texts of
// the PC key codes of platform/pckeys.h).
namespace keys {
inline std::string Extended(uint8_t scanCode) { return key::PollText(key::Extended(scanCode)); }
inline const std::string kEnter = key::PollText(key::kEnter);
inline const std::string kEscape = key::PollText(key::kEscape);
inline const std::string kBackspace = key::PollText(key::kBackspace);
inline const std::string kTab = key::PollText(key::kTab);
inline const std::string kUp = key::PollText(key::kUp);
inline const std::string kDown = key::PollText(key::kDown);
inline const std::string kLeft = key::PollText(key::kLeft);
inline const std::string kRight = key::PollText(key::kRight);
inline const std::string kPageUp = key::PollText(key::kPageUp);
inline const std::string kPageDown = key::PollText(key::kPageDown);
inline const std::string kHome = key::PollText(key::kHome);
inline const std::string kEnd = key::PollText(key::kEnd);
inline const std::string kInsert = key::PollText(key::kInsert);
inline const std::string kDelete = key::PollText(key::kDelete);
inline std::string Function(int n) { return key::PollText(key::Function(n)); }
}  // namespace keys

// A rectangle of cells kept for a later restore.
struct SavedRect {
  int top = 1;
  int left = 1;
  int bottom = 0;
  int right = 0;
  std::vector<Cell> cells;
};

struct MousePoint {
  int row = 0;
  int col = 0;
  bool operator==(const MousePoint&) const = default;
};

enum class MouseButton { kLeft, kRight };

class TextScreen {
 public:
  explicit TextScreen(Clock& clock, int rows = 25, int cols = 80);
  virtual ~TextScreen() = default;
  TextScreen(const TextScreen&) = delete;
  TextScreen& operator=(const TextScreen&) = delete;

  CellBuffer& cells() { return cells_; }
  const CellBuffer& cells() const { return cells_; }
  Clock& clock() { return clock_; }
  int rows() const { return cells_.rows(); }
  int cols() const { return cells_.cols(); }

  // Cell operations. Rows and columns are 1-based; whatever falls off the screen is dropped.
  // The text is code page 437 and is written as it stands: control characters are glyphs too.
  virtual void WriteText(int row, int col, std::string_view text, uint8_t attr);
  uint8_t ReadChar(int row, int col) const { return cells_.At(row, col).ch; }
  uint8_t ReadAttr(int row, int col) const { return cells_.At(row, col).attr; }
  SavedRect SaveRect(int top, int left, int bottom, int right) const;
  void RestoreRect(const SavedRect& saved);
  // Scrolls the rectangle up (`up`) or down by `lines`; 0, or more lines than it has, blanks it.
  // Freed lines are blanks of `attr`.
  void ScrollRect(int top, int left, int bottom, int right, int lines, bool up, uint8_t attr);

  // Cursor output for the application screens. The print area is rows 1 to 24, as on the PC:
  // a line end on row 24 or 25 scrolls rows 1 to 24 up; row 25 is reached only by Locate.
  // A foreground of 16 to 31 blinks (foreground - 16).
  void SetColor(int fg, int bg);
  uint8_t currentAttr() const { return attr_; }
  void Locate(int row, int col);
  int cursorRow() const { return cursorRow_; }
  int cursorCol() const { return cursorCol_; }
  void Print(std::string_view text, bool lineEnd = true);
  void ClearScreen();
  void ShowCursor(bool visible) { cursorVisible_ = visible; }
  bool cursorVisible() const { return cursorVisible_; }

  // Keyboard: "" when no key is waiting, one character, or NUL and a scan code. Never waits.
  virtual std::string InKey() = 0;
  // Shows the screen and sleeps until input may be waiting or `milliseconds` have passed
  // (kUntilInput: no time limit). A mouse event InKey has just taken counts as input: the wait
  // returns at once, so the widget looks at the pointer before it sleeps.
  virtual void WaitForInput(int milliseconds) = 0;
  // Brings the real screen up to date with the cells (nothing to do for the test screen).
  virtual void Present() {}
  // Lends the terminal to another program (ownerkit runs stocker in it) and takes it back,
  // drawing every cell again. Nothing to do for the test screen.
  virtual void Suspend() {}
  virtual void Resume() {}

  // Mouse. Without a mouse every operation does nothing, the pointer is at (0, 0) and no button
  // is ever pressed. Reset also forgets presses not yet read and hides the pointer.
  bool MouseReset();
  bool mousePresent() const { return mousePresent_; }
  void MouseShow() { pointerShown_ = mousePresent_; }
  void MouseHide() { pointerShown_ = false; }
  bool pointerShown() const { return pointerShown_; }
  MousePoint MousePosition() const { return mousePresent_ ? pointer_ : MousePoint{}; }
  void MouseMove(int row, int col);
  // The presses of the button since the last read; reading clears the count.
  int MousePresses(MouseButton button);

  // Sounds `hertz` for `ticks` clock ticks (18.2 a second); returns when the tone is over.
  virtual void Tone(int hertz, int ticks) = 0;
  // Seconds since midnight, with hundredths.
  double TimeOfDay();

 protected:
  // For the backends: what the mouse reported.
  void SetMousePresent(bool present) { mousePresent_ = present; }
  void PointerMovedTo(int row, int col) {
    pointer_ = MousePoint{row, col};
    mouseEvent_ = true;
  }
  void ButtonPressed(MouseButton button) {
    ++presses_[button == MouseButton::kLeft ? 0 : 1];
    mouseEvent_ = true;
  }
  // True once after a mouse event was taken, which the widget has not looked at yet.
  bool TakeMouseEvent() {
    const bool taken = mouseEvent_;
    mouseEvent_ = false;
    return taken;
  }

 private:
  void LineEnd();

  Clock& clock_;
  CellBuffer cells_;
  uint8_t attr_ = 0x07;
  int cursorRow_ = 1;
  int cursorCol_ = 1;
  bool cursorVisible_ = false;
  bool mousePresent_ = false;
  bool pointerShown_ = false;
  MousePoint pointer_;
  int presses_[2] = {0, 0};
  bool mouseEvent_ = false;
};

// The screen for tests: keeps the cells, plays a script of keys and mouse events, records tones.
// Each keyboard poll takes the next scripted event: a key is returned, a mouse event is carried
// out (the poll then reports no key), so keys and mouse events reach a widget in script order.
class TestTextScreen : public TextScreen {
 public:
  explicit TestTextScreen(Clock& clock, bool withMouse = true);

  void PushKey(std::string key);
  void PushKeys(const std::vector<std::string>& keys);
  void PushText(std::string_view characters);  // one key per character
  void PushMouseMove(int row, int col);
  void PushMousePress(int row, int col, MouseButton button = MouseButton::kLeft);
  // Nothing arrives until the waits have moved the clock on by `milliseconds`.
  void PushPause(int milliseconds);
  // Keeps a copy of the cells when the script gets there, to look at a widget while it waits.
  void PushSnapshot();
  const std::vector<CellBuffer>& snapshots() const { return snapshots_; }
  bool scriptDone() const { return script_.empty(); }
  size_t scriptLeft() const { return script_.size(); }

  std::string InKey() override;
  // Moves the test clock on by the wait; a wait without a deadline lasts until the script's
  // next event (the end of a pause, else a moment). A widget that keeps waiting after its script
  // ran out (a test that forgot its last key) ends with std::logic_error instead of hanging, and so
  // does one that polls again and again without waiting (a spinning loop).
  void WaitForInput(int milliseconds) override;
  int waitCount() const { return waitCount_; }
  int longestWait() const { return longestWait_; }
  void Tone(int hertz, int ticks) override;
  void WriteText(int row, int col, std::string_view text, uint8_t attr) override;

  struct ToneCall {
    int hertz;
    int ticks;
    bool operator==(const ToneCall&) const = default;
  };
  const std::vector<ToneCall>& tones() const { return tones_; }
  // How many error tones (1000, 1500, 500 Hz in a row) were sounded.
  int errorTones() const;
  void ClearTones() { tones_.clear(); }

  // Every WriteText, in order, when recording is on.
  struct Write {
    int row;
    int col;
    std::string text;
    uint8_t attr;
  };
  void RecordWrites(bool on) { recording_ = on; }
  const std::vector<Write>& writes() const { return writes_; }
  void ClearWrites() { writes_.clear(); }

  int idleLimit = 100000;  // waits in a row with an empty script before the screen gives up
  int spinLimit = 1000;    // polls in a row without a wait that find nothing

 private:
  struct Event {
    enum Kind { kKey, kMove, kPress, kSnapshot, kPause } kind;
    std::string key;
    int row = 0;
    int col = 0;
    MouseButton button = MouseButton::kLeft;
  };
  std::deque<Event> script_;
  std::vector<ToneCall> tones_;
  std::vector<CellBuffer> snapshots_;
  std::vector<Write> writes_;
  bool recording_ = false;
  int idleWaits_ = 0;
  int emptyPolls_ = 0;
  int waitCount_ = 0;
  int longestWait_ = 0;
  int64_t waitedMs_ = 0;
  int64_t pauseEnd_ = -1;
};

// Opens the real terminal as an 80 x 25 screen. Returns nothing, with `error` saying why, when
// standard input or output is not a terminal or the terminal is smaller than 80 x 25.
std::unique_ptr<TextScreen> OpenTerminalScreen(Clock& clock, std::string* error);

}  // namespace platform
