// The door's two highlight menus (main menu and order menu): the hint box lines, the time, date
// and store count, the items with the highlight, and the key loop with "[" and "]".
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "door/portico/session.h"

namespace mall {

struct MenuItem {
  char hotKey;            // compared with the upper-cased answer
  std::string_view text;  // with colour markup, as stored
};

// "Press ] Key to Move Down", "Press [ Key to Move Up", "Press ^HIGHLIGHTED^ Letter" at rows 19
// to 21, column 32.
void DrawKeyHints(portico::Session& session);
// The key hints, and the time, date and store count lines at rows 19 to 21.
void DrawMenuHints(portico::Session& session, int storeCount);

// Writes the items from `firstRow` at column 37 and waits for a choice: a hot key, or Enter on
// the highlighted item ("[" and "]" move the highlight, with wrap-around; anything else, the
// inactivity answer included, keeps waiting). Returns the item number, 1-based. The highlight
// starts on item 1. Arrow-key mode is on while it waits and off again when it returns.
int ChooseMenuItem(portico::Session& session, std::span<const MenuItem> items, int firstRow);

}  // namespace mall
