#include "offline/toolkit/keycal.h"

#include "offline/toolkit/basics.h"
#include "offline/toolkit/calendar.h"

namespace toolkit {

namespace keys = platform::keys;

void KEYCAL(platform::TextScreen& screen, int& month, int& year, const std::string& position,
            int fg, int bg, int& shadow, int& status) {
  CALENDAR(screen, month, year, position, fg, bg, shadow, status);
  if (status < 0) return;
  for (;;) {
    const std::string key = screen.InKey();
    if (key.empty()) {
      screen.WaitForInput(platform::kUntilInput);
      continue;
    }
    if (key == keys::kEnter) {
      status = kStatusOk;
      return;
    }
    if (key == keys::kEscape) {
      status = kStatusEscape;
      return;
    }
    if (key == keys::kRight) {
      month = month % 12 + 1;
    } else if (key == keys::kLeft) {
      month = (month + 10) % 12 + 1;
    } else if (key == keys::kUp) {
      ++year;
    } else if (key == keys::kDown && year > 0) {
      --year;
    } else {
      ErrorTone(screen);
      continue;
    }
    CALENDAR(screen, month, year, position, fg, bg, shadow, status);
  }
}

}  // namespace toolkit
