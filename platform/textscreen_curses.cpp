// The text screen in a real terminal: the cells drawn and the keyboard and mouse read through the
// shared ncursesw back-end, the tone as the terminal bell.
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <utility>

#include "platform/clock.h"
#include "platform/cursesterminal.h"
#include "platform/pckeys.h"
#include "platform/textscreen.h"

namespace platform {

namespace {

constexpr int kNeedRows = 25;
constexpr int kNeedCols = 80;

std::string SizeMessage(int rows, int cols) {
  return "This program needs a terminal of at least 80 columns and 25 rows; this one has " +
         std::to_string(cols) + " columns and " + std::to_string(rows) + " rows.";
}

class CursesTextScreen : public TextScreen {
 public:
  CursesTextScreen(Clock& clock, std::unique_ptr<CursesTerminal> terminal)
      : TextScreen(clock), terminal_(std::move(terminal)) {
    SetMousePresent(terminal_->EnableMouse());
  }

  std::string InKey() override {
    while (const auto input = terminal_->Read()) {
      if (input->kind == TerminalInput::Kind::kMouse) {
        // The widget sees the pointer move or the press before any key typed after it.
        PointerMovedTo(input->row, input->col);
        if (input->leftPressed) ButtonPressed(MouseButton::kLeft);
        if (input->rightPressed) ButtonPressed(MouseButton::kRight);
        return "";
      }
      if (input->kind == TerminalInput::Kind::kUnshownCharacter) {
        // Not taken, and said so: the owner hears that the character did not go in.
        terminal_->Bell();
        continue;
      }
      return key::PollText(input->key);
    }
    return "";
  }

  void WaitForInput(int milliseconds) override {
    Present();
    if (TakeMouseEvent()) return;
    const int fds[] = {terminal_->PollFd()};
    clock().Wait(fds, milliseconds);
  }

  void Present() override {
    const int termRows = terminal_->rows();
    const int termCols = terminal_->cols();
    if (termRows < kNeedRows || termCols < kNeedCols) {
      terminal_->ShowMessage(SizeMessage(termRows, termCols));
      return;
    }
    terminal_->Draw(cells(), cursorRow(), cursorCol(), cursorVisible());
  }

  void Suspend() override { terminal_->Suspend(); }

  void Resume() override {
    terminal_->Resume();
    Present();
  }

  void Tone(int, int ticks) override {
    // One bell for a run of tones: the error tone is three tones in a row.
    const auto now = std::chrono::steady_clock::now();
    if (now - lastBell_ > std::chrono::milliseconds(300)) {
      terminal_->Bell();
      lastBell_ = now;
    }
    clock().Wait({}, ticks * 55);
  }

 private:
  std::unique_ptr<CursesTerminal> terminal_;
  std::chrono::steady_clock::time_point lastBell_{};
};

}  // namespace

std::unique_ptr<TextScreen> OpenTerminalScreen(Clock& clock, std::string* error) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    if (error) *error = "This program needs a terminal (its input and output are not one).";
    return nullptr;
  }
  // Measured before curses starts, so a refusal leaves the terminal as it was.
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 &&
      (size.ws_row < kNeedRows || size.ws_col < kNeedCols)) {
    if (error) *error = SizeMessage(size.ws_row, size.ws_col);
    return nullptr;
  }
  std::unique_ptr<CursesTerminal> terminal = CursesTerminal::Open(STDIN_FILENO, STDOUT_FILENO);
  if (terminal == nullptr) {
    if (error) *error = "This program cannot use this terminal (TERM is not known).";
    return nullptr;
  }
  if (terminal->rows() < kNeedRows || terminal->cols() < kNeedCols) {
    if (error) *error = SizeMessage(terminal->rows(), terminal->cols());
    return nullptr;
  }
  return std::make_unique<CursesTextScreen>(clock, std::move(terminal));
}

}  // namespace platform
