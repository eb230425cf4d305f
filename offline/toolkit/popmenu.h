// POPMENU: a pick list that shows all of its items at once.
#pragma once

#include <string>
#include <vector>

#include "platform/textscreen.h"

namespace toolkit {

// POPLIST with as many rows as items: Up and Down wrap round and there is no scroll marker.
void POPMENU(platform::TextScreen& screen, const std::string& title, int count,
             const std::vector<std::string>& items, int fg, int bg, int titleFg, int titleBg,
             const std::string& position, int& shadow, int& choice, int& status);

}  // namespace toolkit
