/*
 * Draws screen cells on a terminal and returns its keys, by forwarding to the CursesTerminal each
 * mirror owns. OpenTerminalMirror first rules out an output that is no terminal or is the caller's
 * own line. It then opens the terminal by name and hands the descriptor to OpenOn, which draws a
 * blank screen before the mirror is returned.
 */
#include "platform/terminalmirror.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace platform {

namespace {

constexpr int kRows = 25;
constexpr int kCols = 80;

// Compares device and inode, as two different descriptor numbers can lead to one terminal. If
// either fstat fails the answer is false.
bool SameFile(int a, int b) {
  struct stat first {};
  struct stat second {};
  if (fstat(a, &first) != 0 || fstat(b, &second) != 0) return false;
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino &&
         first.st_rdev == second.st_rdev;
}

}  // namespace

std::unique_ptr<CursesMirror> CursesMirror::OpenOn(int terminalFd,
                                                   const std::string& terminalType) {
  std::unique_ptr<CursesTerminal> terminal =
      CursesTerminal::Open(terminalFd, terminalFd, terminalType);
  if (terminal == nullptr) return nullptr;
  std::unique_ptr<CursesMirror> mirror(new CursesMirror(std::move(terminal)));
  mirror->Render(CellBuffer(kRows, kCols), 1, 1, true);
  return mirror;
}

int CursesMirror::visibleRows() const { return std::min(kRows, terminal_->rows()); }

int CursesMirror::visibleCols() const { return std::min(kCols, terminal_->cols()); }

void CursesMirror::Render(const CellBuffer& cells, int cursorRow, int cursorCol,
                          bool cursorVisible) {
  terminal_->Draw(cells, cursorRow, cursorCol, cursorVisible);
}

std::optional<int> CursesMirror::ReadKey() {
  // Input other than keys is dropped and reading goes on, so nullopt means nothing is left to
  // read, not that some other event came first.
  while (const auto input = terminal_->Read()) {
    if (input->kind == TerminalInput::Kind::kKey) return input->key;
  }
  return std::nullopt;
}

void CursesMirror::Suspend() { terminal_->Suspend(); }

void CursesMirror::Resume() { terminal_->Resume(); }

std::unique_ptr<TerminalMirror> OpenTerminalMirror(int callerLineFd) {
  if (!isatty(STDOUT_FILENO)) return nullptr;
  // The caller on standard input and output: the terminal is theirs, not the sysop's.
  if (callerLineFd == STDIN_FILENO || callerLineFd == STDOUT_FILENO) return nullptr;
  if (callerLineFd >= 0 && SameFile(callerLineFd, STDOUT_FILENO)) return nullptr;
  const char* name = ttyname(STDOUT_FILENO);
  if (name == nullptr) return nullptr;
  const int fd = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  std::unique_ptr<TerminalMirror> mirror = CursesMirror::OpenOn(fd);
  // Closed whether or not OpenOn succeeded: a mirror works on its own duplicate.
  close(fd);
  return mirror;
}

}  // namespace platform
