#include "door/mall/storetable.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "door/mall/mallsession.h"
#include "door/mall/sayline.h"
#include "door/portico/display.h"
#include "door/portico/failurepositions.h"
#include "door/portico/portico.h"
#include "door/portico/readinput.h"
#include "door/portico/sessionstate.h"
#include "malldata/fields.h"
#include "malldata/registry.h"
#include "malldata/store.h"
#include "platform/numbers.h"
#include "platform/pccolours.h"
#include "platform/text.h"

namespace mall {

namespace colour = platform::colour;

namespace {

constexpr size_t kListingWidth = 68;

// The first 68 characters of a store's text, safe for the caller's terminal.
std::string Cut(std::string_view text) {
  return malldata::TerminalSafe(text.substr(0, kListingWidth));
}

std::string Rule() { return std::string(80, '\xC4'); }

void SayNoStores(portico::Session& session) {
  SayLine(session, "Sorry.... No Stores In This Mall Yet....", colour::kLightRed);
  portico::PressEnter(session);
}

}  // namespace

platform::Result<StoreTable> FindStores(const platform::DosPath& directory) {
  auto names = platform::ListFiles(directory, "*.STR");
  if (!names.ok()) return names.failure();
  StoreTable table;
  for (std::string& name : *names) {
    if (!name.empty() && name[0] == '.') continue;  // hidden
    // A name with a path separator or a drive colon would be read as a path to another place
    // when the store's other files are named after it; no DOS name holds one.
    if (name.find_first_of("\\/:") != std::string::npos) continue;
    // The store's other files are named after its code: a name that is no store code (a blank,
    // a control byte, digits alone, which would make a node's cart "<node>.ORD" its order file)
    // names no store of the mall.
    if (!malldata::IsMallStoreCode(malldata::StoreCodeOfFileName(name))) continue;
    table.entries.push_back(std::move(name));
  }
  std::sort(table.entries.begin(), table.entries.end(),
            [](const std::string& a, const std::string& b) {
              std::string ua = platform::UpperCase(a), ub = platform::UpperCase(b);
              return ua != ub ? ua < ub : a < b;
            });
  return table;
}

void PassOverDamagedStore(portico::Session& session, std::string_view storeFile,
                          const platform::Failure& failure, int where, std::string_view prefix) {
  // Named without regard to case, as the mall's files are: the map's "shop2.str" and the store
  // front's "SHOP2.STR" are one file.
  portico::LogFailureOnce(session, platform::UpperCase(storeFile), failure.code, where);
  SayLine(session,
          std::string(prefix) + "^" + malldata::TerminalSafe(storeFile) +
              "^ is damaged and passed over; the sysop will find it in the error log.",
          colour::kCyan);
}

StoreTable ScanStores(portico::Session& session) {
  return OrFatal(session, FindStores(MallDirectory(session)), position::kStoreScan);
}

void MallMap(portico::Session& session, StoreTable& table) {
  table = ScanStores(session);
  portico::ClearScreen(session, 0);
  SayLine(session, "The Following Businesses are Located in the MAll...", colour::kMagenta);
  portico::NewLines(session, 1);
  if (table.count() == 0) {
    SayNoStores(session);
    return;
  }
  int group = 1;
  for (int i = 1; i <= table.count(); ++i) {
    const std::string& file = table.entry(i);
    auto store = malldata::ReadStoreFile(MallFile(session, file));
    // A store removed while the caller read the listing is no longer in the mall.
    if (!store.ok() && store.failure().code == platform::failure::kFileNotFound) continue;
    const std::string registry = malldata::RegistryFileName(malldata::StoreCodeOfFileName(file));
    const platform::Result<std::string> location =
        store.ok() ? malldata::ReadStoreLocation(MallFile(session, registry))
                   : platform::Result<std::string>(store.failure());
    if (!location.ok()) {
      PassOverDamagedStore(session, file, location.failure(), position::kMallMap);
    } else {
      SayLine(session, "|Store Name: |" + Cut(store->storeName), colour::kLightCyan);
      SayLine(session, "|Store Type: |" + Cut(store->storeType), colour::kLightBlue);
      SayLine(session, "|Location  : |" + Cut(*location), colour::kWhite);
    }
    SayLine(session, Rule(), colour::kDarkGrey);
    if (++group > 4) {
      portico::PressEnter(session);
      group = 1;
    }
  }
  portico::PressEnter(session);
}

std::optional<int> StoreBrowser(portico::Session& session, StoreTable& table) {
  static constexpr std::string_view kHeading = "The Following Business is Located in the MAll...";
  portico::ClearScreen(session, 0);
  table = ScanStores(session);
  SayLine(session, kHeading, colour::kMagenta);
  portico::NewLines(session, 1);
  if (table.count() == 0) {
    SayNoStores(session);
    return std::nullopt;
  }
  for (int i = 1;; ++i) {
    if (i > table.count()) {
      portico::PressEnter(session);
      return std::nullopt;
    }
    portico::ClearScreen(session, 0);
    SayLine(session, kHeading, colour::kMagenta);
    portico::NewLines(session, 1);
    auto store = malldata::ReadStoreFile(MallFile(session, table.entry(i)));
    if (!store.ok()) {
      const std::string number = "[^" + platform::numberText(i) + "^] ";
      // A store file removed since the scan: say so and show the next one.
      if (store.failure().code == platform::failure::kFileNotFound) {
        SayLine(session, number + "This store has just closed.", colour::kCyan);
      } else {
        PassOverDamagedStore(session, table.entry(i), store.failure(), position::kStoreBrowser,
                             number);
      }
      portico::PressEnter(session);
      continue;
    }
    SayLine(session, "[^" + platform::numberText(i) + "^] |Store Name: |" + Cut(store->storeName),
            colour::kCyan);
    SayLine(session, "|Store Type: |" + Cut(store->storeType), colour::kLightBlue);
    portico::ReadInput(
        session, {.maxLen = 10,
                  .timeout = 180,
                  .echoFg = colour::kYellow,
                  .echoBg = colour::kBlue,
                  .prompt = "Press [^ENTER^] To Select : Press [^C^] to Continue : ^Q^ to Quit : ",
                  .promptFg = colour::kCyan,
                  .row = 22,
                  .col = 2,
                  .echo = true});
    std::string answer = platform::UpperCase(session.state.lastInput);
    if (answer.empty()) return i;
    if (answer == "Q") return std::nullopt;
  }
}

}  // namespace mall
