#include "netmail/postrel/screen.h"

#include "malldata/fields.h"

namespace postrel {

namespace {

constexpr size_t kCountedFrom = 300;

}  // namespace

std::string CountShown(size_t n, size_t total) {
  if (total <= kCountedFrom) return "";
  return " (" + std::to_string(n) + " of " + std::to_string(total) + ")";
}

void AnsiScreen::Clear() {
  if (ansi_) std::fputs("\x1b[0m\x1b[2J\x1b[H", out_);
}

// A line may quote what another BBS sent (a sender address, an entry or file name): it is shown
// terminal-safe, so none of it can move the cursor or make the terminal answer.
void AnsiScreen::Line(const ScreenLine& line) {
  const std::string text = malldata::TerminalSafe(line.text);
  if (ansi_) {
    std::fprintf(out_, "\x1b[0;%s%s%d;%dm%s\x1b[0m\n", line.foreground >= 8 ? "1;" : "",
                 line.blink ? "5;" : "", 30 + platform::AnsiColourOf(line.foreground),
                 40 + platform::AnsiColourOf(line.background), text.c_str());
  } else {
    std::fprintf(out_, "%s\n", text.c_str());
  }
  std::fflush(out_);
}

void AnsiScreen::Restore() {
  if (ansi_) std::fputs("\x1b[0;37;40m", out_);
  std::fflush(out_);
}

std::vector<std::string> RecordingScreen::Texts() const {
  std::vector<std::string> texts;
  for (const ScreenLine& line : lines) texts.push_back(line.text);
  return texts;
}

bool RecordingScreen::Contains(std::string_view text) const {
  for (const ScreenLine& line : lines) {
    if (line.text.find(text) != std::string::npos) return true;
  }
  return false;
}

}  // namespace postrel
