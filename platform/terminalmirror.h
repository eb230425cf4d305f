// The local screen shown on the sysop's terminal through ncursesw: code page 437 as Unicode, the
// PC colours as 64 colour pairs (bright as bold, blink as blink), and the terminal's keys decoded
// to PC key codes. A terminal smaller than 80 x 25 shows the top left part.
#pragma once

#include <cstdio>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "platform/cellbuffer.h"
#include "platform/localconsole.h"

struct screen;

namespace platform {

class CursesMirror : public TerminalMirror {
 public:
  // Opens the mirror on a terminal descriptor (the descriptor is duplicated, the caller keeps
  // its own). `terminalType` empty: $TERM. nullptr when ncurses cannot drive the terminal.
  static std::unique_ptr<CursesMirror> OpenOn(int terminalFd, const std::string& terminalType = {});
  ~CursesMirror() override;

  void Render(const CellBuffer& cells, int cursorRow, int cursorCol, bool cursorVisible) override;
  std::optional<int> ReadKey() override;
  // -1 once the terminal went away (its window closed), so waits do not wake for nothing.
  int PollFd() const override { return terminalGone_ ? -1 : fd_; }
  void Suspend() override;
  void Resume() override;

  // The part of the 80 x 25 screen the terminal shows.
  int visibleRows() const;
  int visibleCols() const;

 private:
  CursesMirror() = default;
  // The next key ncurses has, translated; `pending_` holds a key read ahead after an Escape.
  std::optional<int> NextCursesKey();
  std::optional<int> Translate(int code, bool isFunctionKey);
  void Draw();

  int fd_ = -1;
  FILE* in_ = nullptr;
  FILE* out_ = nullptr;
  screen* screen_ = nullptr;
  bool suspended_ = false;
  bool terminalGone_ = false;
  bool utf8_ = true;
  std::deque<int> pending_;
  // What was last shown, drawn again after a resize or a Resume.
  CellBuffer shown_{25, 80};
  int cursorRow_ = 1;
  int cursorCol_ = 1;
  bool cursorVisible_ = true;
};

}  // namespace platform
