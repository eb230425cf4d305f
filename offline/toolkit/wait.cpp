#include "offline/toolkit/wait.h"

#include <algorithm>
#include <cmath>

#include "offline/toolkit/basics.h"

namespace toolkit {

void WAIT(platform::TextScreen& screen, float seconds, int& status) {
  status = kStatusOk;
  double duration = seconds;
  if (!(duration > 0 && duration <= 86399)) duration = 1;  // also NaN, which would never end
  const double start = screen.TimeOfDay();
  const double end = start + duration;
  for (;;) {
    double now = screen.TimeOfDay();
    if (now < start) now += 86400;  // midnight passed
    if (now >= end) return;
    const std::string key = screen.InKey();
    if (key == platform::keys::kEscape) {
      status = kStatusEscape;
      return;
    }
    if (!key.empty()) continue;
    const int left = static_cast<int>(std::ceil((end - now) * 1000));
    screen.WaitForInput(std::max(left, 1));
  }
}

}  // namespace toolkit
