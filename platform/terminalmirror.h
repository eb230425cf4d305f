// The local screen shown on the sysop's terminal through the shared ncursesw back-end
// (platform/cursesterminal.h), and the terminal's keys as PC key codes. A terminal smaller than
// 80 x 25 shows the top left part.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/cellbuffer.h"
#include "platform/cursesterminal.h"
#include "platform/localconsole.h"

namespace platform {

class CursesMirror : public TerminalMirror {
 public:
  // Opens the mirror on a terminal descriptor (the descriptor is duplicated, the caller keeps
  // its own). `terminalType` empty: $TERM. nullptr when ncurses cannot drive the terminal.
  static std::unique_ptr<CursesMirror> OpenOn(int terminalFd, const std::string& terminalType = {});

  void Render(const CellBuffer& cells, int cursorRow, int cursorCol, bool cursorVisible) override;
  std::optional<int> ReadKey() override;
  // -1 once the terminal went away (its window closed), so waits do not wake for nothing.
  int PollFd() const override { return terminal_->PollFd(); }
  void Suspend() override;
  void Resume() override;

  // The part of the 80 x 25 screen the terminal shows.
  int visibleRows() const;
  int visibleCols() const;

 private:
  explicit CursesMirror(std::unique_ptr<CursesTerminal> terminal)
      : terminal_(std::move(terminal)) {}

  std::unique_ptr<CursesTerminal> terminal_;
};

}  // namespace platform
