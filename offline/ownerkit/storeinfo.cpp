#include "offline/ownerkit/storeinfo.h"

#include <string>

#include "malldata/store.h"
#include "offline/ownerkit/questions.h"
#include "offline/ownerkit/storepages.h"
#include "offline/toolkit/answers.h"
#include "offline/toolkit/makewind.h"
#include "offline/toolkit/warning.h"
#include "platform/dosfs.h"
#include "platform/textscreen.h"

namespace ownerkit {

namespace {

void PaintEditorMenu(platform::TextScreen& screen) {
  toolkit::Window(screen, 1, 1, 24, 80, {.fg = 1, .bg = 1});
  Put(screen, 1, 1,
      "        Quillsoft's Offline Store Manager Store Information Control Center      ", 15, 1);
  static const char* const kLines[] = {
      "  Here you will be asked to input", " Information about your Store.",
      " You Will be able to Add, Delete",  " List and Edit Your Entry in this",
      " Area.  The File created will be",  " the 1-8 character code given to",
      " you by the SysOp + the extension", " .STR  .  This file is needed when",
      " creating or updating your online", " InterBBS Store."};
  int row = 9;
  for (const char* line : kLines) Put(screen, row++, 2, line, 15, 1);
}

}  // namespace

platform::Status StoreInformation(Owner& owner) {
  for (;;) {
    PaintEditorMenu(owner.screen);
    const int choice =
        Menu(owner.screen, "8:45",
             {"  Create Store Information File", "  Edit Store Information File",
              "  Delete Store Information File", "  List Store Information", "  Quit"});
    platform::Status done;
    switch (choice) {
      case 1:
        done = CreateStore(owner);
        break;
      case 2:
        done = EditStore(owner);
        break;
      case 3:
        done = DeleteStore(owner);
        break;
      case 4:
        done = ListStore(owner);
        break;
      case 5:
        return platform::Status::Ok();
      default:
        break;  // Escape: the menu again
    }
    if (!done) return done;
  }
}

platform::Status CreateStore(Owner& owner) {
  platform::TextScreen& screen = owner.screen;
  toolkit::Window(screen, 1, 1, 24, 80, {.fg = 1, .bg = 1});
  for (int step = 1; step <= kCreateSteps; ++step) {
    // Left with Escape: nothing saved (the answers given stay in memory, as after an N).
    if (!AskQuestion(screen, CreateQuestion(step), Asking::kCreate, owner.store)) {
      return platform::Status::Ok();
    }
  }
  toolkit::Window(screen, 2, 1, 11, 79, {.fg = 1, .bg = 1});
  toolkit::Window(screen, 20, 5, 23, 75, {.frame = 2, .fg = 0, .bg = 7});
  Put(screen, 21, 5, " Data Entry Completed.  Press Y and Enter to Save Data.  Press", 12, 0);
  Put(screen, 22, 5, " N and Enter to Abort Data Save.", 12, 0);
  const std::string answer = AnswerAt(screen, 23, 5, 12, 0);
  if (answer == "N" || answer == "n") return platform::Status::Ok();  // the answers stay in memory
  Put(screen, 24, 5, "                   SAVING......", 12, 0);
  screen.Present();
  return malldata::WriteStoreFile(owner.StoreFile(), owner.store);
}

platform::Status DeleteStore(Owner& owner) {
  platform::TextScreen& screen = owner.screen;
  screen.SetColor(15, 15);
  screen.ClearScreen();
  int answer = 0;
  toolkit::WARNING(
      screen, 4,
      {"You are about to Delete A file That ", "contains Information about your business", " ",
       "ARE YOU ABSOLUTELY SURE YOU WANT TO DO THIS?"},
      "0", answer);
  // Dark on the white screen, so the word can be read, and it stays until the owner has read it.
  screen.SetColor(0, 15);
  screen.Locate(25, 38);
  platform::Status done;
  if (answer == 1) {
    screen.Print("Deleting", false);
    done = platform::DeleteFile(owner.StoreFile());
    if (!done) return done;
  } else {
    screen.Print(answer == 0 ? "CANCEL" : "Aborting", false);
  }
  screen.Print(" - Press [ENTER]: ", false);
  toolkit::LineAnswer(screen);
  return done;
}

}  // namespace ownerkit
