/*
 * Turns the program's path and print setting into Settings, and draws the screen pieces that the
 * menus and dialogues build on. The drawing helpers keep no state of their own: colours and cursor
 * live in the screen passed in, so the order of calls within a helper matters.
 */
#include "offline/ownerkit/ownerkit.h"

#include <sstream>

#include "offline/toolkit/answers.h"
#include "offline/toolkit/basics.h"
#include "offline/toolkit/makewind.h"
#include "offline/toolkit/popmenu.h"

namespace ownerkit {

Settings MakeSettings(const std::string& executable, std::string_view printSetting) {
  Settings settings;
  const size_t slash = executable.rfind('/');
  settings.programFolder = slash == std::string::npos ? "." : executable.substr(0, slash);
  settings.stockerPath = settings.programFolder + "/stocker";
  // Runs of blanks count as one and quotes are not interpreted: "lpr  -P office" gives three
  // words. A setting of blanks alone gives none and falls back to lp below.
  std::istringstream words{std::string(printSetting)};
  for (std::string word; words >> word;) settings.printCommand.push_back(word);
  if (settings.printCommand.empty()) settings.printCommand = {"lp"};
  return settings;
}

void Put(platform::TextScreen& screen, int row, int col, std::string_view text, int fg, int bg) {
  screen.WriteText(row, col, text, toolkit::Attr(fg, bg));
}

int Menu(platform::TextScreen& screen, const std::string& position,
         const std::vector<std::string>& items) {
  int shadow = 1, choice = 1, status = 0;
  toolkit::POPMENU(screen, "MAIN MENU", static_cast<int>(items.size()), items, 1, 7, 14, 1,
                   position, shadow, choice, status);
  return choice;
}

void Backdrop(platform::TextScreen& screen) {
  screen.SetColor(8, 0);
  screen.ClearScreen();
  const std::string line =
      "Quillsoft*Quillsoft*Quillsoft*Quillsoft*Quillsoft*Quillsoft*Quillsoft*Quillsoft";
  for (int i = 0; i < 23; ++i) screen.Print(line);
}

void ManagerScreen(platform::TextScreen& screen, int colour, int boxBottom,
                   const std::vector<std::string>& lines) {
  // Both full-screen steps come before the box, which they would otherwise wipe. Colour 3 on
  // itself leaves cells of attribute 0x33.
  toolkit::Window(screen, 1, 1, 24, 80, {.fg = 0, .bg = 0});
  screen.SetColor(colour, colour);
  screen.ClearScreen();
  toolkit::Window(screen, 7, 7, boxBottom, 40, {.frame = 2, .fg = 0, .bg = 7, .shadow = true});
  // Row 7 is the box's top edge, so the title has to follow the frame.
  Put(screen, 7, 7, "***Quillsoft's OFFLine Manager*** ", 15, 0);
  int row = 9;
  // The lines are not checked against boxBottom; the caller must make the box tall enough.
  for (const std::string& line : lines) Put(screen, row++, 7, line, 1, 7);
}

std::string AnswerAt(platform::TextScreen& screen, int row, int col, int fg, int bg) {
  // LineAnswer gets only the screen, so position and colours are set on it first.
  screen.Locate(row, col);
  screen.SetColor(fg, bg);
  return toolkit::LineAnswer(screen);
}

}  // namespace ownerkit
