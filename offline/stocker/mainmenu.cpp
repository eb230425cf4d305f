/*
 * Leads the owner from the main menu into adding, editing, deleting or listing products, and back
 * again after each. MainMenu loops over MenuChoice and passes the same session to every action, so
 * they work on one product file. Deleting the whole file is handled here, behind a warning that
 * must be answered.
 */
#include "offline/stocker/mainmenu.h"

#include <string>
#include <vector>

#include "offline/stocker/add.h"
#include "offline/stocker/edit.h"
#include "offline/stocker/listing.h"
#include "offline/stocker/screens.h"
#include "offline/toolkit/popmenu.h"
#include "offline/toolkit/warning.h"
#include "platform/dosfs.h"
#include "platform/textscreen.h"

namespace stocker {

namespace {

// The loop in MenuChoice counts to ten by itself, so adding or removing a line means changing it
// there too.
const char* const kIntroduction[] = {
    "  Here you will be asked to input", " Products that your Business has.",
    " You Will be able to Add, Delete",  " List and Edit Your Entry in this",
    " Area.  The File created will be",  " the 1-8 character code given to",
    " you by the SysOp + the extension", " .DPT  .  This file is needed when",
    " creating or updating your online", " InterBBS Store."};

// The position in this list is the number MainMenu switches on: the fourth item is case 4.
// Reordering one requires reordering the other.
const std::vector<std::string> kItems = {"  Add New Products", "  Edit/Delete Products",
                                         "  Delete Entire Product File",
                                         "  List\\Search Store Information", "  Quit"};

// The menu on its blue screen; the item chosen, or 0 after Escape.
int MenuChoice(platform::TextScreen& screen) {
  BlueScreen(screen);
  SayAt(screen, 1, 1,
        "        Quillsoft's Offline Store Manager Store Management Control Center      ", 15, 1);
  for (int i = 0; i < 10; ++i) SayAt(screen, 9 + i, 2, kIntroduction[i], 15, 1);
  // Starting at 1 opens the menu on its first item; POPMENU gets the variable itself, and the
  // choice is read from it afterwards.
  int shadow = 1, choice = 1, status = 0;
  toolkit::POPMENU(screen, "MAIN MENU", static_cast<int>(kItems.size()), kItems, 1, 7, 14, 1,
                   "8:45", shadow, choice, status);
  return choice;
}

}  // namespace

void DeleteProductFile(Session& session) {
  platform::TextScreen& screen = session.screen;
  screen.ClearScreen();
  int answer = 0;
  toolkit::WARNING(
      screen, 4,
      {"You are about to Delete A file That ", "contains Product Information about your business",
       " ", "ARE YOU ABSOLUTELY SURE YOU WANT TO DO THIS?"},
      "0", answer);
  screen.Locate(25, 38);
  // Only an answer of exactly 1 deletes. Zero prints CANCEL, and every other value prints Aborting
  // and leaves the file alone.
  if (answer == 1) {
    screen.Print("Deleting", false);
    Check(platform::DeleteFile(session.ProductFile()));
  } else {
    screen.Print(answer == 0 ? "CANCEL" : "Aborting", false);
  }
  // The word stays until the owner has read it.
  screen.Print(" - Press [ENTER]: ", false);
  Answer(screen);
}

void MainMenu(Session& session) {
  for (;;) {
    switch (MenuChoice(session.screen)) {
      case 1:
        AddProduct(session);
        break;
      case 2:
        EditProducts(session);
        break;
      case 3:
        DeleteProductFile(session);
        break;
      case 4:
        ListProducts(session);
        break;
      case 5:
        // The only way out of the loop.
        return;
      default:  // Escape: the menu again
        break;
    }
  }
}

}  // namespace stocker
