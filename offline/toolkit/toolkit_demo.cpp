// toolkit_demo: opens each widget of the text-window toolkit in turn in a real terminal.
// Enter (or a click) moves on to the next widget, Escape leaves.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "offline/toolkit/barmenu.h"
#include "offline/toolkit/basics.h"
#include "offline/toolkit/keycal.h"
#include "offline/toolkit/makewind.h"
#include "offline/toolkit/poplist.h"
#include "offline/toolkit/popmenu.h"
#include "offline/toolkit/query.h"
#include "offline/toolkit/scroll.h"
#include "offline/toolkit/wait.h"
#include "offline/toolkit/warning.h"
#include "packaging/version.h"
#include "platform/cellbuffer.h"
#include "platform/clock.h"
#include "platform/textscreen.h"

namespace toolkit {
namespace {

constexpr const char* kVersion = "toolkit_demo (Storevia) " STOREVIA_VERSION;
constexpr const char* kUsage = "usage: toolkit_demo [--help | --version]";

// What the widget before answered, shown on row 1 of the next screen.
std::string lastAnswer;

void Backdrop(platform::TextScreen& screen, int bg) {
  int explode = 1, shadow = 0, status = 0;
  MAKEWIND(screen, 1, 1, 24, 80, 0, 0, bg, explode, shadow, "", status);
  screen.WriteText(1, 2, lastAnswer, platform::MakeAttr(15, bg));
}

void Footer(platform::TextScreen& screen, const std::string& text) {
  std::string line = text;
  line.resize(80, ' ');
  screen.WriteText(25, 1, line, 0x70);
}

// Waits for Enter or a click (true) or Escape (false).
bool GoOn(platform::TextScreen& screen) {
  screen.MouseReset();
  screen.MouseShow();
  for (;;) {
    const int presses = screen.MousePresses(platform::MouseButton::kLeft) +
                        screen.MousePresses(platform::MouseButton::kRight);
    if (presses > 0) return true;
    const std::string key = screen.InKey();
    if (key == platform::keys::kEnter) return true;
    if (key == platform::keys::kEscape) return false;
    if (key.empty()) screen.WaitForInput(platform::kUntilInput);
  }
}

bool WindowsAndScrolling(platform::TextScreen& screen) {
  Backdrop(screen, 1);
  int explode = 1, shadow = 1, status = 0;
  MAKEWIND(screen, 5, 8, 13, 40, 2, 14, 1, explode, shadow, "MAKEWIND", status);
  const char* credits[] = {"  Windows with frames,", "  titles and shadows,", "  lines rolling in",
                           "  through SCROLL", "  with WAIT between."};
  for (const char* line : credits) {
    SCROLL(screen, 5, 8, 11, 40, 1, 1, line, status);
    WAIT(screen, 0.2f, status);
    if (status == kStatusEscape) return false;
  }
  for (int frame = 1; frame <= 4; ++frame) {
    int noExplode = 0, noShadow = 0;
    const int left = 44 + (frame - 1) * 9;
    MAKEWIND(screen, 16, left, 18, left + 5, frame, 15, frame, noExplode, noShadow, "", status);
    screen.WriteText(17, left, "Style" + std::to_string(frame), platform::MakeAttr(15, frame));
  }
  Footer(screen, " MAKEWIND, SCROLL, WAIT.  Enter or click: next.  Escape: leave.");
  return GoOn(screen);
}

bool PickList(platform::TextScreen& screen) {
  Backdrop(screen, 3);
  std::vector<std::string> items;
  for (int k = 1; k <= 40; ++k)
    items.push_back((k < 10 ? " Product 0" : " Product ") + std::to_string(k) + " ");
  Footer(screen, " POPLIST: arrows, Page Up/Down, Home, End, a letter searches.  Enter: next.");
  int shadow = 1, choice = 1, status = 0;
  POPLIST(screen, "PRODUCTS", 10, 40, items, 1, 7, 14, 1, "0", shadow, choice, status);
  lastAnswer = "POPLIST chose " + std::to_string(choice);
  return choice != 0;
}

bool PopMenu(platform::TextScreen& screen) {
  Backdrop(screen, 5);
  const std::vector<std::string> items = {"  Help",
                                          "  Store Information",
                                          "  Store Maintenance",
                                          "  Draft Services",
                                          "  Calendar",
                                          "  Order History",
                                          "  Quit"};
  Footer(screen, " POPMENU: Up and Down wrap round.  Enter or click an item: next.");
  int shadow = 1, choice = 1, status = 0;
  POPMENU(screen, "MAIN MENU", 7, items, 1, 7, 14, 1, "8:55", shadow, choice, status);
  lastAnswer = "POPMENU chose " + std::to_string(choice);
  return choice != 0;
}

bool MenuBar(platform::TextScreen& screen) {
  Backdrop(screen, 0);
  const std::vector<std::vector<std::string>> items = {
      {"General Help", "How Does it work?", "QUIT to Main Menu"},
      {"Updating To/From BBS", "Files Used"},
      {"Files Involved", "How to Update/Create Store Information", "File Updating on BBS"},
      {"Order Management", "Departments/Products Management", "Uploading to BBS"},
      {"Under Construction"}};
  Footer(screen, " BARMENU: Left and Right open menus, Up and Down move.  Enter: next.");
  int menu = 0, item = 0, status = 0;
  BARMENU(screen, "|   GENERAL   |   UPDATES    | STORE INFO | MANAGEMENT  |  SERVICES   |", 15, 1,
          14, 5, {15, 15, 15, 15, 15}, {3, 2, 3, 3, 1}, items, menu, item, status);
  lastAnswer = "BARMENU chose menu " + std::to_string(menu) + " item " + std::to_string(item);
  return menu != 0;
}

bool Dialogs(platform::TextScreen& screen) {
  Backdrop(screen, 2);
  Footer(screen, " QUERY: Left and Right, or the keys Y and N.  Enter: next.");
  int answer = 0;
  QUERY(screen, 2, {"Save the changes to the store", "before going on?"}, "0", "QUESTION", "Yes",
        "Yy", "No", "Nn", 2, answer);
  if (answer < 0) return false;
  lastAnswer = "QUERY answered " + std::to_string(answer);
  Backdrop(screen, 7);
  Footer(screen, " WARNING: C moves between the buttons.  Enter: next.");
  answer = 0;
  WARNING(screen, 4,
          {"You are about to Delete A file That ", "contains Information about your business", " ",
           "ARE YOU ABSOLUTELY SURE YOU WANT TO DO THIS?"},
          "0", answer);
  lastAnswer = "WARNING answered " + std::to_string(answer);
  return answer >= 0;
}

bool Calendar(platform::TextScreen& screen, platform::Clock& clock) {
  Backdrop(screen, 5);
  Footer(screen, " KEYCAL: Left and Right change the month, Up and Down the year.  Enter: end.");
  const platform::DateTime today = clock.Now();
  int month = today.month, year = today.year, shadow = 1, status = 0;
  KEYCAL(screen, month, year, "0", 0, 7, shadow, status);
  return status == kStatusOk;
}

int RunDemo() {
  platform::RealClock clock;
  std::string error;
  std::unique_ptr<platform::TextScreen> screen = platform::OpenTerminalScreen(clock, &error);
  if (!screen) {
    std::fprintf(stderr, "toolkit_demo: %s\n", error.c_str());
    return 1;
  }
  const bool finished = WindowsAndScrolling(*screen) && PickList(*screen) && PopMenu(*screen) &&
                        MenuBar(*screen) && Dialogs(*screen) && Calendar(*screen, clock);
  screen.reset();
  std::printf("toolkit_demo: %s\n", finished ? "every widget shown" : "left with Escape");
  return 0;
}

}  // namespace
}  // namespace toolkit

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::printf(
        "%s\n\nShows each widget of the offline programs' text-window toolkit in turn in an\n"
        "80 x 25 terminal: Enter or a click moves on, Escape leaves.\n",
        toolkit::kUsage);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("%s\n", toolkit::kVersion);
    return 0;
  }
  if (argc != 1) {
    std::fprintf(stderr, "%s\n", toolkit::kUsage);
    return 2;
  }
  return toolkit::RunDemo();
}
