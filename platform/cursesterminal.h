// One terminal driven through ncursesw for the PC screens: an 80 x 25 cell buffer drawn with code
// page 437 shown as Unicode and the PC colours as colour pairs, and the terminal's keys and mouse
// read as PC key codes (platform/pckeys.h). The door's local screen mirror and the offline
// programs' screen both rest on it.
#pragma once

#include <cstdio>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/cellbuffer.h"

struct screen;

namespace platform {

// One thing the terminal sent: a key as a PC key code, a mouse report, or a character typed that
// code page 437 has no form for (not even a near one), which no PC key code can carry.
struct TerminalInput {
  enum class Kind { kKey, kMouse, kUnshownCharacter };
  Kind kind = Kind::kKey;
  int key = 0;
  // Mouse reports: the pointer's row and column (1-based) and the buttons pressed.
  int row = 0;
  int col = 0;
  bool leftPressed = false;
  bool rightPressed = false;
};

class CursesTerminal {
 public:
  // Opens the terminal on the two descriptors (both duplicated: the caller keeps its own).
  // `terminalType` empty: $TERM. nullptr when ncurses cannot drive the terminal.
  static std::unique_ptr<CursesTerminal> Open(int inputFd, int outputFd,
                                              const std::string& terminalType = {});
  ~CursesTerminal();
  CursesTerminal(const CursesTerminal&) = delete;
  CursesTerminal& operator=(const CursesTerminal&) = delete;

  // The terminal's size now.
  int rows() const;
  int cols() const;

  // Shows the cells (clipped to a smaller terminal) and the cursor; only rows that changed since
  // the last drawing are sent. Cells outside 80 x 25 are not shown.
  void Draw(const CellBuffer& cells, int cursorRow, int cursorCol, bool cursorVisible);
  // Shows `text` alone from the top left corner (wrapped at the terminal's edge) instead of the
  // cells, until the next Draw.
  void ShowMessage(const std::string& text);

  // The next key or mouse report, or nothing. Never waits. A resized terminal is drawn again on
  // the way.
  std::optional<TerminalInput> Read();
  // A descriptor readable when input may be waiting; -1 once the terminal went away.
  int PollFd() const { return gone_ ? -1 : inputFd_; }

  // Asks the terminal for mouse reports (presses and every pointer movement); false when it has
  // no mouse.
  bool EnableMouse();
  void Bell();

  // Gives the terminal back to the system (before a shell or a transfer program) and takes it
  // again afterwards, drawing the screen anew.
  void Suspend();
  void Resume();

 private:
  CursesTerminal() = default;
  void SetUpColours();
  int PairFor(int fg, int bg) const;
  void DrawShown();
  std::optional<int> NextCursesKey();
  std::optional<int> Translate(int code, bool isFunctionKey) const;
  std::optional<TerminalInput> MouseReport();

  int inputFd_ = -1;
  FILE* in_ = nullptr;
  FILE* out_ = nullptr;
  screen* screen_ = nullptr;
  bool utf8_ = true;
  bool colour_ = false;
  bool sixteenColours_ = false;
  bool mouse_ = false;
  bool suspended_ = false;
  bool gone_ = false;
  bool showingMessage_ = false;
  bool sentValid_ = false;   // false: every row is sent on the next drawing
  std::deque<int> pending_;  // keys read ahead while telling Alt from Escape
  // What the terminal should show, and what was last sent to it (drawn again after a resize).
  CellBuffer shown_{25, 80};
  std::vector<Cell> sent_;
  int cursorRow_ = 1;
  int cursorCol_ = 1;
  bool cursorVisible_ = false;
};

}  // namespace platform
