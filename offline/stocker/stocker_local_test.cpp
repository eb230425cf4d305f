// The built stocker in an 80 x 25 tmux terminal: a product added there is what shopdoor then
// shows in the store; started from ownerkit's main menu it hands the terminal back to it; and a
// stocker ended by a signal or a failure gives the terminal back as it found it.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "door/mall/mall_testing.h"
#include "malldata/product.h"
#include "platform/builtprogram_testing.h"
#include "platform/dosfs.h"
#include "platform/status.h"
#include "platform/tmux_testing.h"

namespace stocker::testing {
namespace {

using mall::testing::MallDir;
using platform::testing::BuiltProgram;

// Polls `file` in the mall until it holds something, for at most ten seconds.
std::string AwaitFile(const MallDir& mall, const std::string& file) {
  std::string text;
  for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
       (text = mall.Exists(file) ? mall.Read(file) : "").empty() &&
       std::chrono::steady_clock::now() < deadline;)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return text;
}

class StockerLocalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    stocker_ = BuiltProgram("stocker");
    shopdoor_ = BuiltProgram("shopdoor");
    if (!platform::testing::TmuxWindow::Available()) GTEST_SKIP() << "tmux is not installed";
    ASSERT_EQ(access(stocker_.c_str(), X_OK), 0) << stocker_;
    ASSERT_EQ(access(shopdoor_.c_str(), X_OK), 0) << shopdoor_;
    mall.AddStore(
        "SHOP1",
        mall::testing::MakeStore("Toy Barn", "Ann Owner", "Mail order", {"GENERAL", "KITES"}),
        "Springfield, IL");
  }

  // Types `answer` and Enter once the screen shows `prompt`.
  void AnswerAt(platform::testing::TmuxWindow& tmux, const std::string& prompt,
                const std::string& answer) {
    ASSERT_TRUE(tmux.WaitForSettledScreen({prompt})) << prompt << "\n" << tmux.Screen();
    tmux.Keys((answer.empty() ? "" : "'" + answer + "' ") + "Enter");
  }

  // From stocker's main menu: adds the kite KT-77 and comes back to the main menu.
  void AddTheKite(platform::testing::TmuxWindow& tmux) {
    ASSERT_TRUE(tmux.WaitForSettledScreen({"MAIN MENU", "Quillsoft's Offline Store Manager"}))
        << tmux.Screen();
    tmux.Keys("Enter");  // "  Add New Products"
    AnswerAt(tmux, "Please Enter the Stock Number for This Product:", "KT-77");
    ASSERT_TRUE(tmux.WaitForSettledScreen({"Avalaible Departments:", "KITES"})) << tmux.Screen();
    AnswerAt(tmux, "Please Enter the Department for This Product:", "KITES");
    AnswerAt(tmux, "Please Enter the Makers' Name of This Product:", "Skyward");
    ASSERT_TRUE(tmux.WaitForSettledScreen({"Please Enter A Detailed Description"}))
        << tmux.Screen();
    tmux.Keys("'A red box kite' Enter 'with a long tail' Enter Enter Enter Enter");
    AnswerAt(tmux, "Please Enter the Weight of this Product:", "9");
    AnswerAt(tmux, "Please Enter the Cost of this Product:", "24.5");
    AnswerAt(tmux, "Please Enter the Inventory Amount of this Product:", "7");
    AnswerAt(tmux, "Is this product on Sale:", "N");
    AnswerAt(tmux, "Please Enter the sale price of this Product:", "0");
    AnswerAt(tmux, "Please Enter Days this product is On Sale:", "0");
    ASSERT_TRUE(tmux.WaitForSettledScreen({"StockNumber: KT-77", "[Y/N] Is This Correct:"}))
        << tmux.Screen();
    tmux.Keys("Enter");
    ASSERT_TRUE(tmux.WaitForSettledScreen({"MAIN MENU", "Quillsoft's Offline Store Manager"}))
        << tmux.Screen();
  }

  int Products() const {
    platform::Result<int> count =
        malldata::ProductCount(platform::DosPath(mall.path(), "SHOP1.DPT"));
    return count ? *count : -1;
  }

  std::string stocker_;
  std::string shopdoor_;
  MallDir mall;
};

TEST_F(StockerLocalTest, AProductAddedInStockerIsShownByTheDoor) {
  for (const char* name : {"open.ans", "menu.ans", "help.ans", "order.ans"})
    std::filesystem::copy_file(std::string(STOREVIA_DEMO_DIR) + "/" + name, mall.File(name));
  mall.Write("run.sh", "export TERM=xterm-256color\n'" + stocker_ +
                           "' SHOP1\necho $? > stocker.txt\n'" + shopdoor_ +
                           "' LOCAL\necho $? > shopdoor.txt\nexec sleep 30\n");
  platform::testing::TmuxWindow tmux(mall.path(), "stocker-add");
  ASSERT_TRUE(tmux.Start("sh run.sh"));

  AddTheKite(tmux);
  tmux.Keys("Up Enter");  // "  Quit", wrapping round
  EXPECT_EQ(AwaitFile(mall, "stocker.txt"), "0\n");
  EXPECT_EQ(Products(), 1);

  // The door: past the opening, the store browser, the store, its order menu; product 1.
  ASSERT_TRUE(tmux.WaitForSettledScreen({"Storevia Version .90 InterBBS Shopping Center"}))
      << tmux.Screen();
  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.WaitForSettledScreen({"Main Menu"})) << tmux.Screen();
  tmux.Keys("B");
  ASSERT_TRUE(tmux.WaitForSettledScreen({"Toy Barn"})) << tmux.Screen();
  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.WaitForSettledScreen({"Welcomes you to", "Press (ENTER) to Continue"}))
      << tmux.Screen();
  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.WaitForSettledScreen({"Current Store:"})) << tmux.Screen();
  tmux.Keys("3");
  ASSERT_TRUE(tmux.WaitForSettledScreen({"Input INDIVIDUAL Product Number To Read"}))
      << tmux.Screen();
  tmux.Keys("1 Enter");
  ASSERT_TRUE(tmux.WaitForSettledScreen({"KT-77", "A red box kite", "with a long tail"}))
      << tmux.Screen();
  const std::string shown = tmux.Screen();
  EXPECT_NE(shown.find("Skyward"), std::string::npos) << shown;
  EXPECT_NE(shown.find("24.5"), std::string::npos) << shown;
}

TEST_F(StockerLocalTest, StartedFromOwnerkitsMenuAndBackToIt) {
  const std::string ownerkit = BuiltProgram("ownerkit");
  ASSERT_EQ(access(ownerkit.c_str(), X_OK), 0) << ownerkit;
  // ownerkit starts the stocker that sits beside it.
  for (const std::string& program : {ownerkit, stocker_}) {
    const std::string copy = mall.File(std::filesystem::path(program).filename().string());
    std::filesystem::copy_file(program, copy);
    std::filesystem::permissions(copy, std::filesystem::perms::owner_all);
  }
  mall.Write("run.sh",
             "export TERM=xterm-256color\n./ownerkit\necho $? > ownerkit.txt\nexec sleep 30\n");
  platform::testing::TmuxWindow tmux(mall.path(), "stocker-ownerkit");
  ASSERT_TRUE(tmux.Start("sh run.sh"));
  ASSERT_TRUE(tmux.WaitForSettledScreen({"Press [ENTER]", "Owner Management"})) << tmux.Screen();
  tmux.Keys("Enter");
  AnswerAt(tmux, "CODE [NOT PASSWORD]", "SHOP1");
  ASSERT_TRUE(tmux.WaitForSettledScreen({"MAIN MENU", "Store Maintenance"})) << tmux.Screen();
  tmux.Keys("Down Down Enter");  // "  Store Maintenance"
  AddTheKite(tmux);
  EXPECT_EQ(Products(), 1);
  tmux.Keys("Up Enter");  // stocker's "  Quit"
  ASSERT_TRUE(tmux.WaitForSettledScreen(
      {"MAIN MENU", "Store Maintenance", "Welcome To Quillsoft's Offline"}))
      << tmux.Screen();
  EXPECT_EQ(tmux.Screen().find("Add New Products"), std::string::npos);  // all drawn again
  tmux.Keys("Up Enter");                                                 // ownerkit's "  Quit"
  EXPECT_EQ(AwaitFile(mall, "ownerkit.txt"), "0\n") << tmux.Screen();
}

// However stocker is ended, a signal or a crash, the terminal is as it was: its modes, the normal
// screen (not the alternate one), the cursor shown, no mouse reporting.
TEST_F(StockerLocalTest, ASignalGivesTheTerminalBack) {
  // Hang-up is the signal of a closed terminal window; curses itself looks after none of them.
  for (int signalNumber : {SIGHUP, SIGTERM, SIGQUIT, SIGABRT, SIGUSR1, SIGSEGV}) {
    SCOPED_TRACE("signal " + std::to_string(signalNumber));
    for (const char* file : {"pid.txt", "before.txt", "after.txt", "flags.txt"})
      std::filesystem::remove(mall.File(file));
    // The inner shell runs stocker as itself (exec), so the process id it wrote is stocker's.
    mall.Write("run.sh",
               "export TERM=xterm-256color\nulimit -c 0\nstty -a > before.txt\n"
               "sh -c 'echo $$ > pid.txt; exec \"$0\" SHOP1' '" +
                   stocker_ + "'\nstty -a > after.txt\nexec sleep 30\n");
    platform::testing::TmuxWindow tmux(mall.path(), "stocker-signal");
    ASSERT_TRUE(tmux.Start("sh run.sh"));
    ASSERT_TRUE(tmux.WaitForSettledScreen({"MAIN MENU"})) << tmux.Screen();
    EXPECT_EQ(tmux.Format("#{alternate_on}"), "1");  // stocker's screen is up
    const pid_t pid = static_cast<pid_t>(std::stol(AwaitFile(mall, "pid.txt")));
    ASSERT_GT(pid, 1);
    ASSERT_EQ(kill(pid, signalNumber), 0);
    const std::string after = AwaitFile(mall, "after.txt");
    ASSERT_FALSE(after.empty()) << tmux.Screen();
    // Echo, line editing and signals as they were.
    EXPECT_EQ(after, mall.Read("before.txt"));
    EXPECT_NE(after.find(" icanon"), std::string::npos) << after;
    EXPECT_EQ(tmux.Format("#{alternate_on} #{cursor_flag} #{mouse_any_flag} "
                          "#{mouse_standard_flag} #{keypad_cursor_flag}"),
              "0 1 0 0 0");
  }
}

// The owner edits a price while a caller on a door node orders two of the same product: the
// price is the owner's, and the two the door took stay taken. The product is found by its
// stock number, which does not start with a digit.
TEST_F(StockerLocalTest, AnEditKeepsTheStockADoorNodeTookMeanwhile) {
  for (const char* name : {"open.ans", "menu.ans", "help.ans", "order.ans"})
    std::filesystem::copy_file(std::string(STOREVIA_DEMO_DIR) + "/" + name, mall.File(name));
  mall.AddStore(
      "SHOP1",
      mall::testing::MakeStore("Toy Barn", "Ann Owner", "Mail order", {"GENERAL", "KITES"}),
      "Springfield, IL",
      {mall::testing::MakeProduct("A1", "GENERAL", "A wagon", 30, 3),
       mall::testing::MakeProduct("KT-77", "KITES", "A red box kite", 24.5, 7)});
  mall.Write("stocker.sh", "export TERM=xterm-256color\n'" + stocker_ +
                               "' SHOP1\necho $? > stocker.txt\nexec sleep 30\n");
  mall.Write("door.sh", "export TERM=xterm-256color\n'" + shopdoor_ + "' LOCAL\nexec sleep 30\n");
  platform::testing::TmuxWindow owner(mall.path(), "stocker-edit");
  ASSERT_TRUE(owner.Start("sh stocker.sh"));
  ASSERT_TRUE(owner.WaitForSettledScreen({"MAIN MENU", "Edit/Delete Products"})) << owner.Screen();
  owner.Keys("Down Enter");
  AnswerAt(owner, "[1] By Stock Number", "1");
  AnswerAt(owner, "Please Enter Stock Number to Edit:", "kt-77");
  ASSERT_TRUE(owner.WaitForSettledScreen({"[1] StockNumber: KT-77", "Number in Inventory:  7"}))
      << owner.Screen();
  AnswerAt(owner, "Enter the Number in [BRACKETS]", "6");
  ASSERT_TRUE(owner.WaitForSettledScreen({"Please Enter the Cost of this Product:"}))
      << owner.Screen();
  owner.Keys("-l '$19.95'");  // typed, not yet entered

  // Meanwhile a caller on the door orders two kites: product 2, quantity 2.
  platform::testing::TmuxWindow door(mall.path(), "stocker-edit-door");
  ASSERT_TRUE(door.Start("sh door.sh"));
  ASSERT_TRUE(door.WaitForSettledScreen({"InterBBS Shopping Center"})) << door.Screen();
  door.Keys("Enter");
  ASSERT_TRUE(door.WaitForSettledScreen({"Main Menu"})) << door.Screen();
  door.Keys("B");
  ASSERT_TRUE(door.WaitForSettledScreen({"Toy Barn"})) << door.Screen();
  door.Keys("Enter");
  ASSERT_TRUE(door.WaitForSettledScreen({"Welcomes you to", "Press (ENTER) to Continue"}))
      << door.Screen();
  door.Keys("Enter");
  ASSERT_TRUE(door.WaitForSettledScreen({"Current Store:"})) << door.Screen();
  door.Keys("3");
  ASSERT_TRUE(door.WaitForSettledScreen({"Input INDIVIDUAL Product Number To Read"}))
      << door.Screen();
  door.Keys("2 Enter");
  ASSERT_TRUE(door.WaitForSettledScreen({"KT-77"})) << door.Screen();
  door.Keys("O");
  ASSERT_TRUE(door.WaitForSettledScreen({"Please enter Quantity to Buy:"})) << door.Screen();
  door.Keys("2 Enter");
  ASSERT_TRUE(door.WaitForSettledScreen({"Product Ordered."})) << door.Screen();
  EXPECT_EQ(malldata::ReadProduct(platform::DosPath(mall.path(), "SHOP1.DPT"), 2)->inventory, 5);

  owner.Keys("Enter");  // the price
  AnswerAt(owner, "[1] By Stock Number", "3");
  ASSERT_TRUE(owner.WaitForSettledScreen({"MAIN MENU"})) << owner.Screen();
  owner.Keys("Up Enter");
  EXPECT_EQ(AwaitFile(mall, "stocker.txt"), "0\n") << owner.Screen();
  const malldata::ProductRecord kite =
      *malldata::ReadProduct(platform::DosPath(mall.path(), "SHOP1.DPT"), 2);
  EXPECT_EQ(kite.amount, 19.95);
  EXPECT_EQ(kite.inventory, 5);
  EXPECT_EQ(malldata::ReadProduct(platform::DosPath(mall.path(), "SHOP1.DPT"), 1)->amount, 30);
}

TEST_F(StockerLocalTest, AFailureGivesTheTerminalBackAndSaysWhatFailed) {
  // A product file that is a directory counts as products but cannot be read.
  std::filesystem::create_directory(mall.File("SHOP1.DPT"));
  mall.Write("run.sh", "export TERM=xterm-256color\nstty -a > before.txt\n'" + stocker_ +
                           "' SHOP1 2> error.txt\necho $? > status.txt\nstty -a > after.txt\n"
                           "exec sleep 30\n");
  platform::testing::TmuxWindow tmux(mall.path(), "stocker-failure");
  ASSERT_TRUE(tmux.Start("sh run.sh"));
  ASSERT_TRUE(tmux.WaitForSettledScreen({"MAIN MENU"})) << tmux.Screen();
  tmux.Keys("Down Down Down Enter");                 // list and search
  AnswerAt(tmux, "in which to List Product:", "2");  // forward: the file is counted
  EXPECT_EQ(AwaitFile(mall, "status.txt"), "1\n") << tmux.Screen();
  EXPECT_EQ(AwaitFile(mall, "after.txt"), mall.Read("before.txt"));
  const std::string error = mall.Read("error.txt");
  EXPECT_EQ(error.rfind("stocker: ", 0), 0u) << error;
  EXPECT_NE(error.find("SHOP1.DPT"), std::string::npos) << error;
}

}  // namespace
}  // namespace stocker::testing
