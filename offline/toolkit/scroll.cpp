#include "offline/toolkit/scroll.h"

#include <cstdint>
#include <string_view>

#include "offline/toolkit/basics.h"

namespace toolkit {

void SCROLL(platform::TextScreen& screen, int top, int left, int bottom, int right, int lines,
            int direction, const std::string& text, int& status) {
  status = kStatusOk;
  if (direction != 1 && direction != -1) {
    status = kStatusBadArgument;
    return;
  }
  const uint8_t frameAttr = screen.ReadAttr(top - 1, left - 1);
  screen.ScrollRect(top, left, bottom, right, lines, direction == 1, frameAttr);
  // The new line stays inside the rectangle, so a long one never writes over the frame.
  const size_t width = right < left ? 0 : static_cast<size_t>(right - left + 1);
  screen.WriteText(direction == 1 ? bottom : top, left, std::string_view(text).substr(0, width),
                   screen.ReadAttr(top - 1, left - 1));
}

}  // namespace toolkit
