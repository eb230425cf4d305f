/*
 * Forwards a menu call to POPLIST, passing `count` twice, as rows and as items; shadow, choice and
 * status come back through the same references.
 */
#include "offline/toolkit/popmenu.h"

#include "offline/toolkit/poplist.h"

namespace toolkit {

void POPMENU(platform::TextScreen& screen, const std::string& title, int count,
             const std::vector<std::string>& items, int fg, int bg, int titleFg, int titleBg,
             const std::string& position, int& shadow, int& choice, int& status) {
  POPLIST(screen, title, count, count, items, fg, bg, titleFg, titleBg, position, shadow, choice,
          status);
}

}  // namespace toolkit
