#include "offline/ownerkit/mainmenu.h"

#include <unistd.h>

#include <vector>

#include "offline/ownerkit/help.h"
#include "offline/ownerkit/orders.h"
#include "offline/ownerkit/storeinfo.h"
#include "offline/toolkit/toolkit.h"

namespace ownerkit {

namespace {

// A box whose lines roll in from its bottom, a fifth of a second apart.
void RollingBox(platform::TextScreen& screen, int top, int left, int fg,
                const std::vector<std::string>& lines) {
  Window(screen, top, left, top + 8, left + 19, {1, fg, 0, true, true});
  for (const std::string& line : lines) {
    int status = 0;
    toolkit::SCROLL(screen, top, left, top + 6, left + 19, 1, 1, line, status);
    toolkit::WAIT(screen, 0.2f, status);
  }
}

void PaintMainMenu(platform::TextScreen& screen) {
  ManagerScreen(screen, 13, 16,
                {"  Welcome To Quillsoft's Offline", " Store Manager.  Here you will be",
                 " Able to Manage Your Business and", " Store OFFLINE Saving Money.Please",
                 " Read the Online Help and Read the", " Documentation that came with This",
                 " Program Before Beginning."});
}

void DraftServices(platform::TextScreen& screen) {
  screen.SetColor(12, 0);
  screen.ClearScreen();
  screen.Print("This Module Under Construction. Press [ENTER] :", false);
  toolkit::LineAnswer(screen);
}

// What went wrong, on the bottom row under the main menu.
void ShowFailure(platform::TextScreen& screen, const platform::Failure& failure) {
  std::string line = " Error " + std::to_string(failure.code) + ": " + failure.detail;
  line.resize(80, ' ');
  Put(screen, 25, 1, line, 14, 4);
}

}  // namespace

std::string StoreCodeProblem(const std::string& code) {
  if (code.find_first_of("/\\:") != std::string::npos)
    return "A store code names no folder: leave out / \\ and :.";
  if (!code.empty() && code[0] == '-') return "A store code does not start with -.";
  return "";
}

void OpeningScreen(Owner& owner) {
  platform::TextScreen& screen = owner.screen;
  Window(screen, 1, 1, 24, 80, {0, 0, 0});
  Backdrop(screen);
  RollingBox(screen, 5, 8, 13,
             {"     Quillsoft", "  Storevia project", "  Open source for", "  Linux BBSes; see",
              "  the README file"});
  RollingBox(screen, 9, 29, 11, {"     STOREVIA", "", "  Online InterBBS", "", "   Shopping Mall"});
  RollingBox(screen, 13, 50, 10,
             {"   Offline Store", "", "  Owner Management", "", "       Utility", ""});
  std::string title =
      std::string(" ") + kVersionText + ": the offline store manager of the Storevia mall";
  title.resize(80, ' ');  // the whole row, over the backdrop
  Put(screen, 1, 1, title, 12, 4);
  Window(screen, 19, 5, 19, 19, {2, 12, 4, false, false});
  Put(screen, 19, 6, "Press [ENTER]", 12, 4);
  AnswerAt(screen, 19, 15, 12, 4);
  Window(screen, 20, 5, 23, 75, {2, 0, 7});
  Put(screen, 21, 5, " Please Enter Below the 1-8 Character CODE [NOT PASSWORD]", 0, 7);
  Put(screen, 22, 5, " Your SysOp Gave You, Then Press [ENTER] :", 0, 7);
  for (;;) {
    owner.storeCode = AnswerAt(screen, 23, 8, 0, 7);
    const std::string problem = StoreCodeProblem(owner.storeCode);
    if (problem.empty()) return;
    Put(screen, 23, 5, std::string(71, ' '), 0, 7);
    Put(screen, 24, 5, problem, 14, 4);
  }
}

platform::Status StoreMaintenance(Owner& owner) {
  if (access(owner.settings.stockerPath.c_str(), X_OK) != 0) {
    return platform::Failure{platform::failure::kFileNotFound,
                             "the product manager " + owner.settings.stockerPath + " is not there"};
  }
  platform::RunRequest request;
  request.argv = {owner.settings.stockerPath, owner.storeCode};
  request.workingDirectory = owner.folder;
  owner.screen.Suspend();
  const int status = owner.processes.Run(request);
  owner.screen.Resume();
  if (status < 0) {
    return platform::Failure{
        platform::failure::kFileNotFound,
        "the product manager " + owner.settings.stockerPath + " could not be started"};
  }
  return platform::Status::Ok();
}

void MainMenu(Owner& owner) {
  std::optional<platform::Failure> failed;
  for (;;) {
    PaintMainMenu(owner.screen);
    if (failed) ShowFailure(owner.screen, *failed);
    failed.reset();
    const int choice = Menu(owner.screen, "8:55",
                            {"  Help", "  Store Information", "  Store Maintenance",
                             "  Draft Services", "  Calendar", "  Order History", "  Quit"});
    platform::Status done;
    switch (choice) {
      case 1:
        done = HelpBrowser(owner);
        break;
      case 2:
        done = StoreInformation(owner);
        break;
      case 3:
        done = StoreMaintenance(owner);
        break;
      case 4:
        DraftServices(owner.screen);
        break;
      case 5:
        CalendarScreen(owner);
        break;
      case 6:
        done = OrderHistory(owner);
        break;
      case 7:
        owner.screen.SetColor(7, 0);
        owner.screen.ClearScreen();
        return;
      default:
        break;  // Escape: the menu again
    }
    if (!done) failed = done.failure();
  }
}

void RunOwnerkit(Owner& owner) {
  OpeningScreen(owner);
  MainMenu(owner);
}

}  // namespace ownerkit
