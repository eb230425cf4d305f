#include "offline/toolkit/scroll.h"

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
  screen.WriteText(direction == 1 ? bottom : top, left, text, screen.ReadAttr(top - 1, left - 1));
}

}  // namespace toolkit
