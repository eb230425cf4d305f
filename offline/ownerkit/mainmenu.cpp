#include "offline/ownerkit/mainmenu.h"

#include <stdlib.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "malldata/fields.h"
#include "malldata/registry.h"
#include "offline/ownerkit/help.h"
#include "offline/ownerkit/orders.h"
#include "offline/ownerkit/storeinfo.h"
#include "offline/toolkit/answers.h"
#include "offline/toolkit/makewind.h"
#include "offline/toolkit/scroll.h"
#include "offline/toolkit/wait.h"
#include "platform/processes.h"
#include "platform/textscreen.h"

namespace ownerkit {

namespace {

// A box whose lines roll in from its bottom, a fifth of a second apart.
void RollingBox(platform::TextScreen& screen, int top, int left, int fg,
                const std::vector<std::string>& lines) {
  toolkit::Window(screen, top, left, top + 8, left + 19,
                  {.frame = 1, .fg = fg, .bg = 0, .shadow = true});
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

// What went wrong, on the bottom row under the main menu (and the row above it when it is long).
void ShowFailure(platform::TextScreen& screen, const platform::Failure& failure) {
  std::string text = " Error " + std::to_string(failure.code) + ": " + failure.detail;
  if (text.size() > 80) {
    // Broken at the last blank that fits, the rest on the bottom row.
    size_t cut = text.rfind(' ', 80);
    if (cut == std::string::npos || cut == 0) cut = 80;
    std::string first = text.substr(0, cut);
    first.resize(80, ' ');
    text = text.substr(cut);
    Put(screen, 24, 1, first, 14, 4);
  }
  text.resize(80, ' ');
  Put(screen, 25, 1, text, 14, 4);
}

// A temporary file for what a program writes on its standard error, read back once it ended.
class ErrorCapture {
 public:
  ErrorCapture() {
    char name[] = "/tmp/ownerkit-stderr-XXXXXX";
    fd_ = mkstemp(name);
    if (fd_ >= 0) unlink(name);
  }
  ~ErrorCapture() {
    if (fd_ >= 0) close(fd_);
  }
  ErrorCapture(const ErrorCapture&) = delete;
  ErrorCapture& operator=(const ErrorCapture&) = delete;
  int fd() const { return fd_; }
  // Its last line that holds anything, shown harmless, at most a screen row or two long.
  std::string LastLine() const {
    if (fd_ < 0) return "";
    char buffer[4096];
    const off_t length = lseek(fd_, 0, SEEK_END);
    const off_t from = length > static_cast<off_t>(sizeof buffer) ? length - sizeof buffer : 0;
    const ssize_t got = pread(fd_, buffer, sizeof buffer, from);
    if (got <= 0) return "";
    std::string text(buffer, static_cast<size_t>(got));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
      text.pop_back();
    const size_t lineStart = text.find_last_of("\r\n");
    if (lineStart != std::string::npos) text.erase(0, lineStart + 1);
    return malldata::TerminalSafe(text.substr(0, 150));
  }

 private:
  int fd_ = -1;
};

}  // namespace

void OpeningScreen(Owner& owner) {
  platform::TextScreen& screen = owner.screen;
  toolkit::Window(screen, 1, 1, 24, 80, {.fg = 0, .bg = 0});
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
  toolkit::Window(screen, 19, 5, 19, 19, {.frame = 2, .fg = 12, .bg = 4, .explode = false});
  Put(screen, 19, 6, "Press [ENTER]", 12, 4);
  AnswerAt(screen, 19, 15, 12, 4);
  toolkit::Window(screen, 20, 5, 23, 75, {.frame = 2, .fg = 0, .bg = 7});
  Put(screen, 21, 5, " Please Enter Below the 1-8 Character CODE [NOT PASSWORD]", 0, 7);
  Put(screen, 22, 5, " Your SysOp Gave You, Then Press [ENTER] :", 0, 7);
  for (;;) {
    owner.storeCode = AnswerAt(screen, 23, 8, 0, 7);
    const std::string problem = malldata::StoreCodeProblem(owner.storeCode);
    if (problem.empty()) return;
    // The answer row is emptied; the reason goes under the box, over the whole row, so nothing
    // of an earlier reason stays.
    Put(screen, 23, 5, std::string(71, ' '), 0, 7);
    std::string line = "  " + problem + " Please enter it again.";
    line.resize(80, ' ');
    Put(screen, 25, 1, line, 14, 4);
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
  // stocker names a failure on its standard error once it has given the terminal back.
  ErrorCapture errors;
  request.stderrFd = errors.fd();
  owner.screen.Suspend();
  const int status = owner.processes.Run(request);
  owner.screen.Resume();
  if (status < 0) {
    return platform::Failure{
        platform::failure::kFileNotFound,
        "the product manager " + owner.settings.stockerPath + " could not be started"};
  }
  if (status == 0) return platform::Status::Ok();
  const std::string said = errors.LastLine();
  const std::string how = status > 128 ? "was ended by signal " + std::to_string(status - 128)
                                       : "ended with status " + std::to_string(status);
  return platform::Failure{platform::failure::kDeviceIoError,
                           "the product manager " + how + (said.empty() ? "" : ": " + said)};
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
