// The store manager menu as a store owner meets it: the login cases, every action of the menu on
// the store's files, and the update log.
#include "door/mall/storemanager.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "door/mall/mall_testing.h"
#include "door/mall/shop_testing.h"
#include "malldata/fields.h"
#include "malldata/orderform.h"
#include "malldata/product.h"
#include "malldata/registry.h"
#include "malldata/store.h"
#include "platform/cellbuffer.h"
#include "platform/files_testing.h"
#include "platform/numbers.h"
#include "platform/processes.h"
#include "platform/settings.h"
#include "platform/status.h"
#include "platform/text.h"

namespace mall::testing {
namespace {

// From the opening screens to the store manager menu of `code`.
std::vector<Step> IntoManager(std::string code = "SHOP1", std::string password = "SECRET") {
  return {Enter(), Keys("S"), Keys(code + "\r"), Keys(password + "\r")};
}
// Snapshot n is the screen as it stands before step n is typed. The login uses steps 0 to 3, so
// the menu is snapshot 4 and the result of the first action is snapshot 5.
constexpr size_t kManagerMenuStep = 4;

// Each test gets its own mall with an order file already waiting, so that downloading and deleting
// orders have something to work on.
class StoreManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CheckoutMall(mall);
    mall.Write("SHOP1.ORD", "\x01\r\nfirst order\r\n");
  }
  // Wraps the actions in the login and the two keys that leave the menu and the door. The actions
  // must therefore end with the menu on screen, or the closing 9 and Q would answer some other
  // question. Runs within one test share the mall, so file changes carry over from one to the
  // next.
  DoorRun Manage(std::vector<Step> actions, RunOptions options = {}) {
    std::vector<Step> steps = Concat(IntoManager(), actions);
    steps.push_back(Keys("9"));
    steps.push_back(Keys("Q"));
    return DoorRun(mall, steps, options);
  }
  MallDir mall;
};

// Runs the door once per login attempt. How far a login gets decides how many keys the script
// needs, so the steps are built from the case.
TEST_F(StoreManagerTest, LoginChecksTheCodeFirstAndThePasswordWithoutEcho) {
  // A store whose password was set up in lower case, and a registry file named by digits alone
  // (it would name a node's cart file).
  malldata::RegistryRecord lower;
  lower.zone = "1";
  lower.net = "2";
  lower.node = "3";
  lower.point = "0";
  lower.location = "Here";
  lower.storeCode = "LOWER";
  lower.password = "secret";
  lower.ownerName = "Lee";
  ASSERT_TRUE(
      malldata::WriteRegistryFile(mall.File("LOWER.INF"), lower, malldata::kDefaultScrambleKey)
          .ok());
  // The record is written correctly under this name too, so a refusal of 123 can only come from
  // the check of the code and not from a missing file.
  lower.storeCode = "123";
  ASSERT_TRUE(
      malldata::WriteRegistryFile(mall.File("123.INF"), lower, malldata::kDefaultScrambleKey).ok());
  // A registry file in a folder of the mall, which no code may reach.
  std::filesystem::create_directory(mall.File("SUB"));
  ASSERT_TRUE(
      malldata::WriteRegistryFile(mall.File("SUB/IN.INF"), lower, malldata::kDefaultScrambleKey)
          .ok());

  struct Case {
    std::string code;
    std::string password;  // empty: not asked
    bool menu;
    std::string message;
  };
  // The second and third cases show that letter case is ignored in both directions, typed and
  // stored. SECRETS is the right password with one letter added, so matching only the beginning is
  // not enough.
  const std::vector<Case> cases{
      {"SHOP1", "SECRET", true, ""},
      {"shop1", "secret", true, ""},
      {"LOWER", "SECRET", true, ""},
      {"SHOP1", "SECRETS", false, "WRONG PASSWORD. PLEASE CONSULT SYSOP"},
      {"NOSUCH", "", false, "WRONG CODE. PLEASE CONSULT SYSOP."},
      {"123", "", false, "WRONG CODE. PLEASE CONSULT SYSOP."},
      {"..", "", false, "WRONG CODE. PLEASE CONSULT SYSOP."},
      {"SHOP*", "", false, "WRONG CODE. PLEASE CONSULT SYSOP."},
      {"", "", false, "WRONG CODE. PLEASE CONSULT SYSOP."},
      {"SUB/IN", "", false, "WRONG CODE. PLEASE CONSULT SYSOP."},
      {"SUB\\IN", "", false, "WRONG CODE. PLEASE CONSULT SYSOP."},
      {"../SUB", "", false, "WRONG CODE. PLEASE CONSULT SYSOP."},
      {"S\aX", "", false, "WRONG CODE. PLEASE CONSULT SYSOP."},
      {"S;ls *", "", false, "WRONG CODE. PLEASE CONSULT SYSOP."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code + "/" + c.password);
    std::vector<Step> steps{Enter(), Keys("S"), Keys(c.code + "\r")};
    if (!c.password.empty()) steps.push_back(Keys(c.password + "\r"));
    // An accepted login takes 9 and then Q; a refused one takes Enter for the pause and then Q at
    // the main menu. That makes six steps with a password and five when the code is already
    // refused.
    if (!c.menu) steps.push_back(Enter());  // the pause after the message
    steps.push_back(Keys(c.menu ? "9" : "Q"));
    if (c.menu) steps.push_back(Keys("Q"));
    DoorRun run(mall, steps);
    ASSERT_TRUE(run.ended);
    EXPECT_FALSE(run.scriptUsedUp);
    // A refused code must end the login before the password question appears at all.
    EXPECT_EQ(Count(run.sent, "Please Enter Your Password:"), c.password.empty() ? 0u : 1u);
    EXPECT_EQ(Count(run.sent, "Store Manager Menu"), c.menu ? 1u : 0u);
    if (!c.message.empty()) {
      // The message is on screen while the door waits for the second to last step, the Enter:
      // snapshot 3 of five steps after a wrong code, snapshot 4 of six after a wrong password.
      EXPECT_NE(run.snapshots.at(steps.size() - 2).sent.find(c.message), std::string::npos);
    }
    if (!c.password.empty()) {
      // Typed, but shown on neither screen.
      const Snapshot& after = run.snapshots.at(4);
      // Step 3 types the password, so snapshot 4 is what follows it, be it the menu or the
      // refusal. The bytes sent and the resulting screen are both searched.
      EXPECT_EQ(after.sent.find(c.password), std::string::npos);
      for (int row = 1; row <= 25; ++row)
        EXPECT_EQ(RowText(run.snapshots.at(4).screen, row).find(c.password), std::string::npos);
    }
  }
}

// Seconds of the day of a PORTICO.ERR line ("... AT hh:mm:ss").
int LoggedSecond(const std::string& line) {
  const size_t at = line.find(" AT ");
  return std::stoi(line.substr(at + 4, 2)) * 3600 + std::stoi(line.substr(at + 7, 2)) * 60 +
         std::stoi(line.substr(at + 10, 2));
}

// Passwords cannot be tried without limit: each wrong one is logged without what was typed and
// makes the next try wait longer, and the third of a call ends it; a right one before that is
// taken.
TEST_F(StoreManagerTest, WrongPasswordsAreLoggedSlowedDownAndEndTheCallAtTheThird) {
  auto wrongTry = [](const std::string& password) {
    return std::vector<Step>{Keys("S"), Keys("SHOP1\r"), Keys(password + "\r"), Enter()};
  };
  {
    std::vector<Step> steps{Enter()};
    for (const char* password : {"GUESS1", "GUESS2"}) steps = Concat(steps, wrongTry(password));
    steps = Concat(steps, {Keys("S"), Keys("SHOP1\r"), Keys("SECRET\r"), Keys("9"), Keys("Q")});
    DoorRun run(mall, steps);
    ASSERT_TRUE(run.ended);
    EXPECT_FALSE(run.scriptUsedUp);
    EXPECT_EQ(Count(run.sent, "Store Manager Menu"), 1u);
  }
  std::remove(mall.File("PORTICO.ERR").c_str());
  std::vector<Step> steps{Enter()};
  for (const char* password : {"GUESS1", "GUESS2"}) steps = Concat(steps, wrongTry(password));
  steps = Concat(steps, {Keys("S"), Keys("SHOP1\r"), Keys("GUESS3\r")});
  DoorRun run(mall, steps);
  ASSERT_TRUE(run.ended);
  EXPECT_FALSE(run.scriptUsedUp);  // the door ended the call itself
  EXPECT_NE(run.sent.find("Too many wrong passwords: this call ends here."), std::string::npos);
  EXPECT_NE(run.sent.find("reloads."), std::string::npos);
  EXPECT_EQ(Count(run.sent, "Store Manager Menu"), 0u);

  const std::vector<std::string> lines = malldata::SplitLines(mall.Read("PORTICO.ERR"));
  ASSERT_EQ(lines.size(), 3u);
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].rfind("Portico: ERROR #  70  in Line 396  ON ", 0), 0u) << lines[i];
    EXPECT_NE(lines[i].find("wrong store manager password for SHOP1 (" + std::to_string(i + 1) +
                            " of 3 this call), node 1, caller Carol Caller"),
              std::string::npos)
        << lines[i];
    EXPECT_EQ(lines[i].find("GUESS"), std::string::npos) << lines[i];
  }
  // The waits grow: at least 2 seconds after the first, 4 after the second (on the session's
  // clock, the same keys typed in between).
  const int first = LoggedSecond(lines[1]) - LoggedSecond(lines[0]);
  const int second = LoggedSecond(lines[2]) - LoggedSecond(lines[1]);
  EXPECT_GE(first, 2);
  EXPECT_GE(second, 4);
  EXPECT_GT(second, first);
}

TEST_F(StoreManagerTest, ThePasswordIsReadWithTheNetworksScrambleKey) {
  auto registry = malldata::ReadRegistryFile(mall.File("SHOP1.INF"), malldata::kDefaultScrambleKey);
  ASSERT_TRUE(registry.ok());
  // Same record and same password, written again under another key. The door can then accept the
  // login only if it takes the key from its settings instead of the default.
  ASSERT_TRUE(malldata::WriteRegistryFile(mall.File("SHOP1.INF"), *registry, "K3y!z").ok());
  struct Case {
    const char* key;  // the door's setting
    bool menu;
  } cases[] = {{"K3y!z", true}, {"", false}};
  for (const Case& c : cases) {
    RunOptions options;
    options.settings.scrambleKey = c.key;
    std::vector<Step> steps{Enter(), Keys("S"), Keys("SHOP1\r"), Keys("SECRET\r")};
    if (!c.menu) steps.push_back(Enter());  // the pause after the refusal
    // Either way the script has six steps; only the two after the password differ.
    steps.push_back(Keys(c.menu ? "9" : "Q"));
    if (c.menu) steps.push_back(Keys("Q"));
    DoorRun run(mall, steps, options);
    ASSERT_TRUE(run.ended) << c.key;
    EXPECT_EQ(Count(run.sent, "Store Manager Menu"), c.menu ? 1u : 0u) << c.key;
  }
}

// Checks the menu's text and colours at fixed places, then moves the highlight past both ends. The
// actions only move the highlight, so no file is touched.
TEST_F(StoreManagerTest, MenuLayoutAndTheHighlightWrapping) {
  DoorRun run = Manage({Keys("["), Keys("]"), Keys("x")});
  const platform::CellBuffer& menu = run.snapshots.at(kManagerMenuStep).screen;
  EXPECT_NE(RowText(menu, 6).find("Store Manager Menu"), std::string::npos);
  // RowText counts from 0 and screen columns from 1, so offset 36 is column 37. Items stand on
  // rows 9 to 17, item n on row 8 + n.
  EXPECT_EQ(RowText(menu, 9).substr(36, 35), "1 Download Orders for your Business");
  EXPECT_EQ(RowText(menu, 17).substr(36, 19), "9 Quit to Main Menu");
  EXPECT_EQ(HighlightedItem(menu, 9, 9), 1);
  EXPECT_EQ(menu.At(14, 4).attr, platform::MakeAttr(13, 0));  // "InterBBS Shopping Door"
  EXPECT_EQ(RowText(menu, 14).substr(3, 22), "InterBBS Shopping Door");
  // The seconds are left open because the test clock moves on while the door waits for keys.
  EXPECT_TRUE(RowText(menu, 19).substr(2).starts_with("Current Time: 10:00:"));
  EXPECT_EQ(RowText(menu, 20).substr(2, 24), "Current Date: 12-22-2026");
  // The line starts at column 3 and "Current Date: " is 14 characters long, so column 17 holds the
  // first digit of the date.
  EXPECT_EQ(menu.At(20, 17).attr, platform::MakeAttr(8, 0));  // the date in dark grey
  // "[" on item 1 highlights item 9, "]" then item 1 again; other keys change nothing.
  EXPECT_EQ(HighlightedItem(run.snapshots.at(kManagerMenuStep + 1).screen, 9, 9), 9);
  EXPECT_EQ(HighlightedItem(run.snapshots.at(kManagerMenuStep + 2).screen, 9, 9), 1);
  EXPECT_EQ(HighlightedItem(run.snapshots.at(kManagerMenuStep + 3).screen, 9, 9), 1);
}

// The transfer command is recorded, not judged by its effect: the protocol letter, in either case,
// picks the batch file, and the last argument must be the file that belongs to the menu item.
TEST_F(StoreManagerTest, DownloadsOfferTheStoreFilesAndSayWhenOneIsMissing) {
  struct Case {
    std::vector<Step> keys;
    std::vector<std::string> argv;  // empty: no transfer
    bool noSuchFile;
  };
  const std::vector<Case> cases{
      {{Keys("1"), Keys("Z")}, {"sh", "zdown.bat", "1", "SHOP1.ORD"}, false},
      {{Keys("2"), Keys("y")}, {"sh", "ydown.bat", "1", "SHOP1.STR"}, false},
      {{Keys("3"), Keys("X")}, {"sh", "xdown.bat", "1", "SHOP1.DPT"}, false},
      // "[" wraps from item 1 to 9, "]" from 9 to 1; Enter takes the item highlighted.
      {{Keys("["), Keys("]"), Enter(), Keys("z")}, {"sh", "zdown.bat", "1", "SHOP1.ORD"}, false},
      {{Keys("3"), Keys("Q")}, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argv.empty() ? "none" : c.argv[3]);
    DoorRun run = Manage(c.keys);
    ASSERT_TRUE(run.ended);
    EXPECT_FALSE(run.scriptUsedUp);
    if (c.argv.empty()) {
      EXPECT_TRUE(run.runs.empty());
    } else {
      ASSERT_EQ(run.runs.size(), 1u);
      EXPECT_EQ(run.runs[0].argv, c.argv);
    }
    EXPECT_EQ(Count(run.sent, "Store Manager Menu"), 2u);  // redrawn after the action
  }
  // With the order file gone, item 1 must stop at the message. The Enter in the script answers its
  // pause, and the protocol menu must not have been offered.
  std::filesystem::remove(mall.File("SHOP1.ORD"));
  DoorRun run = Manage({Keys("1"), Enter()});
  EXPECT_TRUE(run.runs.empty());
  EXPECT_NE(run.snapshots.at(kManagerMenuStep + 1).sent.find("No Such File."), std::string::npos);
  EXPECT_EQ(run.snapshots.at(kManagerMenuStep + 1).sent.find("Download Protocol"),
            std::string::npos);
}

// An upload replaces a file only with a file of its kind, says what it did and waits for Enter;
// a product file says which stock counts it changes.
TEST_F(StoreManagerTest, AnUploadReplacesAFileOnlyWithOneOfItsKindAndSaysSo) {
  const std::string oldStore = mall.Read("SHOP1.STR");
  const std::string oldProducts = mall.Read("SHOP1.DPT");
  std::vector<malldata::ProductRecord> counted = ToyBarnProducts();
  counted[0].inventory += 5;
  std::string newProducts;
  for (const malldata::ProductRecord& p : counted) newProducts += malldata::SerializeProduct(p);
  struct Case {
    const char* item;
    const char* file;
    bool writes;
    std::string arrives;  // what the transfer leaves under the name it was given
    bool replaced;
    std::string said;
  };
  const std::vector<Case> cases{
      {"4", "SHOP1.STR", true, malldata::SerializeStore(MakeStore("New Name")), true,
       "Your SHOP1.STR is in place."},
      {"5", "SHOP1.DPT", true, newProducts, true, "Stock counts now as in your file"},
      {"5", "SHOP1.DPT", true, oldStore, false, "it is no product file."},
      {"4", "SHOP1.STR", true, oldProducts, false, "it is no store file."},
      {"4", "SHOP1.STR", true, "a text, not a store", false, "it is no store file."},
      {"4", "SHOP1.STR", true, "", false, "Nothing arrived; SHOP1.STR is unchanged."},
      {"5", "SHOP1.DPT", false, "", false, "Nothing arrived; SHOP1.DPT is unchanged."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " <- " + c.said);
    mall.Write("SHOP1.STR", oldStore);
    mall.Write("SHOP1.DPT", oldProducts);
    RunOptions options;
    std::string givenName;
    options.onRun = [&](const platform::RunRequest& request) {
      givenName = request.argv.at(3);
      if (c.writes) platform::testing::WriteTestFile(mall.File(givenName), c.arrives);
      return c.writes && !c.arrives.empty() ? 0 : 1;
    };
    DoorRun run = Manage({Keys(c.item), Keys("Z"), Enter()}, options);
    ASSERT_TRUE(run.ended);
    EXPECT_FALSE(run.scriptUsedUp);
    ASSERT_EQ(run.runs.size(), 1u);
    EXPECT_EQ(run.runs[0].argv[1], "zup.bat");
    EXPECT_NE(run.sent.find("Please Select Upload Protocol. [ENTER] Aborts."), std::string::npos);
    // Received under a name of this node's own, never straight over the store's file.
    EXPECT_EQ(givenName, std::string(c.file) + ".UP1");
    EXPECT_FALSE(mall.Exists(givenName));
    const std::string& old = std::string(c.file) == "SHOP1.STR" ? oldStore : oldProducts;
    EXPECT_TRUE(mall.Read(c.file) == (c.replaced ? c.arrives : old));
    const std::string said = run.snapshots.at(kManagerMenuStep + 2).sent;
    EXPECT_NE(said.find(c.said), std::string::npos);
    if (!c.replaced) {
      EXPECT_NE(said.find(std::string(c.file) + " is unchanged."), std::string::npos);
    }
  }
  // The stock count changed, as the owner is told it: the product, the count kept and the new one.
  mall.Write("SHOP1.DPT", oldProducts);
  RunOptions options;
  options.onRun = [&](const platform::RunRequest& request) {
    platform::testing::WriteTestFile(mall.File(request.argv.at(3)), newProducts);
    return 0;
  };
  DoorRun run = Manage({Keys("5"), Keys("Z"), Enter()}, options);
  const std::string said = run.snapshots.at(kManagerMenuStep + 2).sent;
  const malldata::ProductRecord first = ToyBarnProducts()[0];
  EXPECT_NE(said.find("#1 " + platform::TrimRight(first.stockNumber) + ":" +
                      platform::numberText(first.inventory) + " ->" +
                      platform::numberText(first.inventory + 5)),
            std::string::npos)
      << said;
}

// Deleting the store needs an explicit yes; Enter and any other key keep it.
TEST_F(StoreManagerTest, DeletingTheStoreKeepsTheRegistryAndNeedsAYes) {
  struct Case {
    std::string answer;
    bool deletes;
  };
  for (const Case& c : std::vector<Case>{
           {"n", false}, {"N", false}, {"x", false}, {"\r", false}, {"Y", true}, {"y", true}}) {
    SCOPED_TRACE(c.answer);
    CheckoutMall(mall);
    mall.Write("SHOP1.ORD", "\x01\r\nan order\r\n\x01\r\nanother\r\n");
    DoorRun run = Manage({Keys("6"), Keys(c.answer), Enter()});
    ASSERT_TRUE(run.ended);
    EXPECT_FALSE(run.scriptUsedUp);
    const std::string asked = run.snapshots.at(kManagerMenuStep + 1).sent;
    EXPECT_NE(asked.find("Your order file holds 2 orders; they are deleted with the store."),
              std::string::npos);
    EXPECT_NE(asked.find("WARNING: YOU ARE ABOUT TO DELETE YOUR STORE FROM THE MALL. PROCEED "
                         "[y/N]: "),
              std::string::npos);
    for (const char* file : {"SHOP1.STR", "SHOP1.DPT", "SHOP1.ORD"})
      EXPECT_EQ(mall.Exists(file), !c.deletes) << file;
    EXPECT_TRUE(mall.Exists("SHOP1.INF"));
    EXPECT_FALSE(mall.Exists("update.log"));
    const std::string said = run.snapshots.at(kManagerMenuStep + 2).sent;
    EXPECT_NE(said.find(c.deletes ? "Your store is deleted from the mall" : "Your store stays"),
              std::string::npos);
  }
  // The code and password still work for a store without files.
  DoorRun again = Manage({Keys("7"), Enter()});
  EXPECT_NE(again.sent.find("You have no orders to delete."), std::string::npos);
  EXPECT_EQ(Count(again.sent, "Store Manager Menu"), 2u);
}

// Delete Orders removes what the owner downloaded in this call, and nothing that came in after;
// with nothing downloaded it says how many orders there are and deletes them only after a yes.
TEST_F(StoreManagerTest, DeleteOrdersRemovesOnlyWhatWasDownloaded) {
  const std::string first = "\x01\r\nfirst order\r\n";
  const std::string second = "\x01\r\nsecond order, from another node\r\n";
  struct Case {
    const char* what;
    int transferStatus;  // of the download; -1: no download
    std::string answer;  // to the question, when asked
    std::string left;    // SHOP1.ORD afterwards ("" : gone)
    std::string said;
  };
  const std::vector<Case> cases{
      {"downloaded", 0, "", second, "1 order deleted. 1 order that came in since stays"},
      {"a download that failed", 1, "y", "", "2 orders deleted."},
      {"not downloaded, yes", -1, "y", "", "2 orders deleted."},
      {"not downloaded, Enter", -1, "\r", first + second, "Nothing deleted."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    mall.Write("SHOP1.ORD", first);
    RunOptions options;
    options.onRun = [&](const platform::RunRequest&) { return c.transferStatus; };
    std::vector<Step> steps;
    if (c.transferStatus >= 0) steps = {Keys("1"), Keys("Z")};
    const size_t deleteStep = kManagerMenuStep + steps.size();
    // Another node's order, after the download and before the delete.
    options.beforeStep = [&](size_t index) {
      if (index == deleteStep) {
        ASSERT_TRUE(malldata::AppendTextLocked(mall.File("SHOP1.ORD"), second).ok());
      }
    };
    steps.push_back(Keys("7"));
    if (!c.answer.empty()) steps.push_back(Keys(c.answer));
    steps.push_back(Enter());
    DoorRun run = Manage(steps, options);
    ASSERT_TRUE(run.ended);
    EXPECT_FALSE(run.scriptUsedUp);
    EXPECT_EQ(c.left.empty() ? !mall.Exists("SHOP1.ORD") : mall.Read("SHOP1.ORD") == c.left, true);
    EXPECT_NE(run.SentFrom(deleteStep).find(c.said), std::string::npos) << run.SentFrom(deleteStep);
    if (!c.answer.empty()) {
      EXPECT_NE(run.sent.find("DELETE ALL 2 ORDERS WITHOUT DOWNLOADING THEM? [y/N]: "),
                std::string::npos);
    }
  }
}

TEST_F(StoreManagerTest, UpdatesAreRecordedAndSaidSo) {
  DoorRun run = Manage({Keys("8"), Enter(), Keys("8"), Enter()});
  ASSERT_TRUE(run.ended);
  EXPECT_TRUE(mall.Exists("SHOP1.STR"));
  EXPECT_EQ(mall.Read("update.log"), "SHOP1\r\nSHOP1\r\n");
  EXPECT_EQ(Count(run.sent, "with the next mail run."), 2u);
  EXPECT_EQ(Count(run.sent, "Store Manager Menu"), 3u);
  // The code as typed goes into the log.
  DoorRun lower(mall, {Enter(), Keys("S"), Keys("shop1\r"), Keys("SECRET\r"), Keys("8"), Enter(),
                       Keys("9"), Keys("Q")});
  EXPECT_EQ(mall.Read("update.log"), "SHOP1\r\nSHOP1\r\nshop1\r\n");
}

}  // namespace
}  // namespace mall::testing
