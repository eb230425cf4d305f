// BARMENU: a menu bar on row 2 with a pull-down menu under each title.
#pragma once

#include <string>
#include <vector>

#include "platform/textscreen.h"

namespace toolkit {

// `bar` is the whole bar text, written at (2, 2); menu m's title takes `slotWidth` columns from
// column 2 + (m - 1) * slotWidth. widths[m-1] is menu m's declared width (an item made only of
// that many characters 196 is a separator), counts[m-1] its item count, items[m-1][k-1] item k.
// Returns the chosen `menu` and `item`, or 0 and 0 after Escape. What the menus covered, and the
// bar's own colours, are put back before it returns.
void BARMENU(platform::TextScreen& screen, const std::string& bar, int fg, int bg, int slotWidth,
             int menus, const std::vector<int>& widths, const std::vector<int>& counts,
             const std::vector<std::vector<std::string>>& items, int& menu, int& item, int& status);

}  // namespace toolkit
