// The sysop's local screen and keyboard of the door: an 80 x 25 cell buffer fed by an ANSI-BBS
// interpreter, mirrored to the sysop's terminal through ncursesw when there is one, and the local
// keys decoded to PC key codes (platform/pckeys.h). Without a terminal it runs headless; tests
// read the cells and queue keys.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/cellbuffer.h"

namespace platform {

// Where the local screen is shown and local keys come from (the real one is ncursesw).
class TerminalMirror {
 public:
  virtual ~TerminalMirror() = default;
  // Shows the cells and the cursor; cells outside a smaller terminal are clipped, never fatal.
  virtual void Render(const CellBuffer& cells, int cursorRow, int cursorCol,
                      bool cursorVisible) = 0;
  // The next local key as a PC key code, or nothing. Never waits.
  virtual std::optional<int> ReadKey() = 0;
  // A descriptor readable when a key may be waiting, for poll(); -1 when none.
  virtual int PollFd() const = 0;
  // Gives the terminal back to the system (before a shell or a transfer program) and takes it
  // again afterwards.
  virtual void Suspend() = 0;
  virtual void Resume() = 0;
};

// An ncursesw mirror on the process's terminal, when standard output is a terminal that is not
// the caller's line (`callerLineFd`, -1 for none); nullptr otherwise.
std::unique_ptr<TerminalMirror> OpenTerminalMirror(int callerLineFd);

class LocalConsole {
 public:
  explicit LocalConsole(std::unique_ptr<TerminalMirror> mirror = nullptr);
  ~LocalConsole();

  // Interprets text with ANSI-BBS sequences: ESC[r;cH / ESC[r;cf, ESC[nA/B/C/D, ESC[s / ESC[u,
  // ESC[2J (clears the output window, cursor to 1,1), ESC[K, ESC[...m (0 reset, 1 bright,
  // 5 blink, 7 reverse, 22, 25, 30-37, 39, 40-47, 49), CR, LF, BS, TAB, BEL (ignored here).
  // Bytes 128 and above are code page 437 characters. A character in column 80 leaves the cursor
  // there and the next one starts a new line; a new line past the last row of the output window
  // scrolls the window up. A sequence split across two writes is completed by the second.
  void Write(std::string_view bytes);

  // Output window: rows 1-23 (the caller's screen) or the whole 25 rows (the status line).
  // Positioning and scrolling stay inside it.
  void RestrictToCallerRows(bool restricted);

  // Row and column are clamped to the output window.
  void MoveCursor(int row, int col);
  int cursorRow() const { return row_; }
  int cursorCol() const { return col_; }
  void SetCursorVisible(bool visible);
  bool cursorVisible() const { return cursorVisible_; }
  // The attribute used for the following text (PC attribute, see MakeAttr).
  void SetAttribute(uint8_t attr) { attr_ = attr; }
  uint8_t attribute() const { return attr_; }
  void Clear();  // the whole screen in the current attribute, cursor to 1,1

  CellBuffer& cells() { return cells_; }
  const CellBuffer& cells() const { return cells_; }

  // The next local key (PC key code), from the test queue first, then the terminal.
  std::optional<int> ReadKey();
  bool KeyWaiting();
  void QueueKey(int code) { queued_.push_back(code); }
  int PollFd() const;

  // Pushes the cells to the terminal when something changed.
  void Refresh();
  bool hasTerminal() const { return mirror_ != nullptr; }
  void Suspend();
  void Resume();

 private:
  void PutChar(unsigned char ch);
  // Characters shown from the cursor on (no control bytes among them).
  void PutCharacters(std::string_view characters);
  void LineFeed();
  void ScrollWindowUp();
  int WindowBottom() const { return restricted_ ? 23 : 25; }
  // The numbers of an ESC[...m sequence, -1 for an empty or unreadable one.
  void ApplySgr(std::span<const int> values);
  void RunCsi(char final, std::string_view params);
  void FeedEscape(unsigned char ch);
  void AbandonEscape(unsigned char ch);

  CellBuffer cells_{25, 80};
  std::unique_ptr<TerminalMirror> mirror_;
  std::deque<int> queued_;
  int row_ = 1;
  int col_ = 1;
  int savedRow_ = 1;
  int savedCol_ = 1;
  uint8_t attr_ = 0x07;
  bool cursorVisible_ = true;
  bool restricted_ = true;
  // An escape sequence split across two writes is kept here until it completes.
  std::string pending_;
  uint64_t renderedGeneration_ = ~0ull;
  // A character written in column 80 leaves the cursor there; the next printable character
  // moves to the next line first (so an 80-column line followed by CR LF is one line, and the
  // last cell of the status line can be written without scrolling).
  bool wrapPending_ = false;
  bool reverse_ = false;  // ESC[7m in effect: foreground and background swapped
  int renderedRow_ = 0;
  int renderedCol_ = 0;
  bool renderedCursorVisible_ = true;
};

}  // namespace platform
