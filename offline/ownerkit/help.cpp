#include "offline/ownerkit/help.h"

#include <optional>
#include <vector>

#include "malldata/fields.h"
#include "offline/toolkit/answers.h"
#include "offline/toolkit/barmenu.h"
#include "offline/toolkit/keycal.h"
#include "offline/toolkit/makewind.h"
#include "platform/clock.h"
#include "platform/dosfs.h"
#include "platform/textscreen.h"

namespace ownerkit {

namespace {

constexpr int kHelpPage = 22;

void HelpIntroduction(Owner& owner) {
  platform::TextScreen& screen = owner.screen;
  toolkit::Window(screen, 1, 1, 24, 80, {.fg = 0, .bg = 0});
  Backdrop(screen);
  toolkit::Window(screen, 5, 5, 11, 43, {.frame = 2, .fg = 1, .bg = 7, .shadow = true});
  Put(screen, 5, 5, "    ***  Storevia Online Help   ***   ", 15, 0);
  Put(screen, 7, 5, " How to Use ONline Help: A menu bar", 1, 7);
  Put(screen, 8, 5, "of Various options is displayed. Click", 1, 7);
  Put(screen, 9, 5, " your Mouse Button over the desired", 1, 7);
  Put(screen, 10, 5, " help area or Press the UP or DOWN ", 1, 7);
  Put(screen, 11, 5, " and LEFT or RIGHT Arrow Keys.", 1, 7);
  Put(screen, 24, 1, "Press [ENTER] To Continue...", 12, 0);
  AnswerAt(screen, 24, 29, 12, 0);
  screen.SetColor(7, 0);
  screen.ClearScreen();
  Backdrop(screen);
}

}  // namespace

platform::Status HelpBrowser(Owner& owner) {
  static const std::vector<std::vector<std::string>> kItems = {
      {"General Help", "How Does it work?", "QUIT to Main Menu"},
      {"Updating To/From BBS", "Files Used"},
      {"Files Involved", "How to Update/Create Store Information", "File Updating on BBS"},
      {"Order Management", "Departments/Products Management", "Uploading to BBS"},
      {"Under Construction"},
  };
  for (;;) {
    HelpIntroduction(owner);
    int menu = 0, item = 0, status = 0;
    toolkit::BARMENU(owner.screen,
                     "|   GENERAL   |   UPDATES    | STORE INFO | MANAGEMENT  |  SERVICES   |", 15,
                     1, 14, 5, {15, 15, 15, 15, 15}, {3, 2, 3, 3, 1}, kItems, menu, item, status);
    if (menu == 0) return platform::Status::Ok();  // Escape leaves the browser
    if (menu == 1 && item == 3) return platform::Status::Ok();
    if (menu == 5) continue;  // under construction
    platform::Status shown =
        ShowHelpFile(owner, std::to_string(menu) + std::to_string(item) + ".hlp");
    if (!shown) return shown;
  }
}

platform::Status ShowHelpFile(Owner& owner, const std::string& name) {
  platform::TextScreen& screen = owner.screen;
  screen.SetColor(3, 0);
  screen.ClearScreen();
  // The store's folder, then beside ownerkit, then the kit's folder above it (the programs of
  // another machine sit in a folder of their own, aarch64/).
  platform::DosPath path = owner.File(name);
  for (const std::string& folder :
       {owner.settings.programFolder, owner.settings.programFolder + "/.."}) {
    if (platform::FindExisting(path)) break;
    path = platform::DosPath(folder, name);
  }
  platform::Result<std::vector<std::string>> lines = malldata::ReadTextLines(path);
  if (!lines) return lines.failure();
  int printed = 0;
  for (const std::string& line : *lines) {
    screen.Print(line);
    if (++printed == kHelpPage) {
      screen.Print("Press [ENTER]:", false);
      toolkit::LineAnswer(screen);
      screen.ClearScreen();
      printed = 0;
    }
  }
  screen.Print("Press [ENTER] to Return to Help Menu:", false);
  toolkit::LineAnswer(screen);
  screen.ClearScreen();
  return platform::Status::Ok();
}

void CalendarScreen(Owner& owner) {
  platform::TextScreen& screen = owner.screen;
  toolkit::Window(screen, 1, 1, 24, 80, {.fg = 0, .bg = 0});
  screen.SetColor(13, 5);
  screen.ClearScreen();
  toolkit::Window(screen, 2, 15, 4, 60, {.frame = 2, .fg = 1, .bg = 7, .shadow = true});
  Put(screen, 2, 15, " Use LEFT or RIGHT ARROW Keys to Advance Month", 1, 7);
  Put(screen, 3, 15, "   Use UP or DOWN ARROW Keys to Change Year", 1, 7);
  Put(screen, 4, 15, " Press [ESC] or [RETURN] to Exit To Main Menu", 1, 7);
  const platform::DateTime today = screen.clock().Now();
  int month = today.month, year = today.year, shadow = 1, status = 0;
  toolkit::KEYCAL(screen, month, year, "0", 0, 7, shadow, status);
}

}  // namespace ownerkit
