// What every screen of ownerkit shares: the text screen, the programs it starts, its settings,
// the store code typed at the start and the store record kept between screens.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "malldata/store.h"
#include "malldata/takenorders.h"
#include "packaging/version.h"
#include "platform/dosfs.h"
#include "platform/filelock.h"
#include "platform/processes.h"
#include "platform/textscreen.h"

namespace ownerkit {

inline constexpr const char* kVersionText = "ownerkit (Storevia) " STOREVIA_VERSION;

// Made once at program start from the program's settings (platform::Settings).
struct Settings {
  std::string stockerPath;                // the stocker beside ownerkit's own executable
  std::vector<std::string> printCommand;  // STOREVIA_PRINT_COMMAND split at blanks; "lp" unset
  std::string programFolder;              // ownerkit's own folder, where the help files also sit
  int lockSeconds = platform::kDefaultLockSeconds;  // STOREVIA_LOCK_SECONDS
};

// `executable` is the path ownerkit runs from; `printSetting` the print command setting
// (platform::Settings::printCommand, empty when unset).
Settings MakeSettings(const std::string& executable, std::string_view printSetting);

struct Owner {
  Owner(platform::TextScreen& on, platform::Processes& runner, Settings made)
      : screen(on), processes(runner), settings(std::move(made)) {}

  platform::TextScreen& screen;
  platform::Processes& processes;
  Settings settings;
  std::string folder;  // where the store's files are; empty for the current directory
  std::string storeCode;
  malldata::StoreRecord store;
  // The orders viewed to their end or printed in this run: what Delete Orders may remove.
  std::optional<malldata::TakenOrders> ordersSeen;

  platform::DosPath File(std::string_view name) const {
    return folder.empty() ? platform::DosPath(std::string(name)) : platform::DosPath(folder, name);
  }
  platform::DosPath StoreFile() const { return File(storeCode + ".STR"); }
  platform::DosPath OrderFile() const { return File(storeCode + ".ORD"); }
};

// `text` at (row, col) in fg on bg, straight into the cells.
void Put(platform::TextScreen& screen, int row, int col, std::string_view text, int fg, int bg);
// A POPMENU at `position` in the menus' colours (blue on grey, the title yellow on blue) with a
// shadow, item 1 highlighted first. Returns the choice, 0 after Escape.
int Menu(platform::TextScreen& screen, const std::string& position,
         const std::vector<std::string>& items);
// The screen cleared and "Quillsoft*...*Quillsoft" printed on rows 1 to 23 in dark grey.
void Backdrop(platform::TextScreen& screen);
// The screens of the main menu and of the order manager: black, then cleared in `colour` on
// `colour`; the grey box from (7, 7) to (`boxBottom`, 40) with its white title on the frame and
// `lines` in blue from row 9.
void ManagerScreen(platform::TextScreen& screen, int colour, int boxBottom,
                   const std::vector<std::string>& lines);
// A line answer at (row, col) in fg on bg.
std::string AnswerAt(platform::TextScreen& screen, int row, int col, int fg, int bg);

}  // namespace ownerkit
