// The built ownerkit on a real 80 x 25 terminal (tmux): from the opening screen through the main
// menu (chosen once with the mouse) and the create dialogue to a saved store file and back to
// the main menu; then shopdoor shows that store file in its store front.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "door/mall/mall_testing.h"
#include "malldata/store.h"
#include "platform/builtprogram_testing.h"
#include "platform/files_testing.h"
#include "platform/processes.h"
#include "platform/status.h"
#include "platform/tempdir_testing.h"
#include "platform/text.h"
#include "platform/tmux_testing.h"

namespace ownerkit {
namespace {

using platform::testing::BuiltProgram;

// Types a line (letters, digits, blanks and , . - only) and Enter.
void Answer(platform::testing::TmuxWindow& tmux, const std::string& line) {
  // With -l tmux types the text as it is, so a word such as "Up" is not taken for a key. The
  // quotes keep blanks together, and an apostrophe in the line would end them early.
  if (!line.empty()) tmux.Keys("-l '" + line + "'");
  tmux.Keys("Enter");
}

// Replaces an existing target, and reports an error as false instead of throwing, so that callers
// can assert on it.
bool Copy(const std::string& from, const std::string& to) {
  std::error_code error;
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, error);
  return !error;
}

TEST(OwnerkitTmux, CreateAStoreAndSeeItInTheDoorsStoreFront) {
  if (!platform::testing::TmuxWindow::Available()) GTEST_SKIP() << "tmux is not installed";
  mall::testing::MallDir mall;
  // ownerkit runs from the mall folder, with the stocker beside it when the build has one.
  ASSERT_TRUE(Copy(BuiltProgram("ownerkit"), mall.File("ownerkit")));
  ASSERT_EQ(chmod(mall.File("ownerkit").c_str(), 0755), 0);
  const bool withStocker = access(BuiltProgram("stocker").c_str(), X_OK) == 0;
  if (withStocker) {
    ASSERT_TRUE(Copy(BuiltProgram("stocker"), mall.File("stocker")));
    ASSERT_EQ(chmod(mall.File("stocker").c_str(), 0755), 0);
  } else {
    std::printf("[ note     ] no stocker in this build: Store Maintenance is not run\n");
  }
  // The sysop has registered the store SHOP9; its store file is the owner's to write.
  mall.AddStore("SHOP9", mall::testing::MakeStore("placeholder"), "Springfield, IL");
  std::remove(mall.File("SHOP9.STR").c_str());
  mall.Write("kit.sh", "./ownerkit\necho $? > exit.txt\nexec sleep 30\n");

  platform::testing::TmuxWindow tmux(mall.path(), "ownerkit", "set -g status off\n");
  ASSERT_TRUE(tmux.Start("sh kit.sh"));
  // Keys typed while the boxes roll in are dropped, so the screen has to settle first.
  ASSERT_TRUE(tmux.WaitForSettledScreen({"Press [ENTER]", "Shopping Mall", "Owner Management"}))
      << tmux.Screen();
  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.WaitForSettledScreen({"CODE [NOT PASSWORD]"})) << tmux.Screen();
  Answer(tmux, "SHOP9");
  ASSERT_TRUE(tmux.WaitForSettledScreen({"MAIN MENU", "Store Information", "Order History"}))
      << tmux.Screen();
  // The menu at 8:55 has its items from row 11: "  Store Information" is on row 12.
  tmux.Click(12, 60);
  ASSERT_TRUE(tmux.WaitForSettledScreen(
      {"Store Information Control Center", "Create Store Information File"}))
      << tmux.Screen();
  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.WaitForSettledScreen({"Please Enter the Name of Your Store:"})) << tmux.Screen();
  const std::vector<std::string> answers = {"Tea House",
                                            "1 Leaf Lane",
                                            "Springfield, IL 62701",
                                            "555-0123",
                                            "Ann Lee",
                                            "Tea and cakes",
                                            "Fine teas from far away.",
                                            "Cakes baked daily.",
                                            "",
                                            "",
                                            "",
                                            "Y",
                                            "Y",
                                            "Y",
                                            "Y",
                                            "Y",
                                            "Y",
                                            "Y",  // the seven cards
                                            "8",
                                            "IL",
                                            "Y",
                                            "Y",
                                            "Y",
                                            "Y",
                                            "N",
                                            "0",
                                            "0",
                                            "0",  // extra charges
                                            "Y",
                                            "3",
                                            ".1",
                                            "Y",
                                            "4",
                                            ".2",
                                            "N",
                                            "0",
                                            "0",
                                            "N",
                                            "0",
                                            "0",
                                            "TEAS",
                                            "CAKES",
                                            "",
                                            "",
                                            "",
                                            "",
                                            "",
                                            "",
                                            "",
                                            ""};
  for (const std::string& answer : answers) Answer(tmux, answer);
  ASSERT_TRUE(tmux.WaitForSettledScreen({"Data Entry Completed."})) << tmux.Screen();
  Answer(tmux, "Y");
  ASSERT_TRUE(tmux.WaitForSettledScreen({"Store Information Control Center"})) << tmux.Screen();
  tmux.Keys("Up Enter");  // "  Quit", by wrapping round from the first item
  ASSERT_TRUE(tmux.WaitForSettledScreen(
      {"MAIN MENU", "Store Maintenance", "Welcome To Quillsoft's Offline"}))
      << tmux.Screen();

  platform::Result<malldata::StoreRecord> store = malldata::ReadStoreFile(mall.File("SHOP9.STR"));
  ASSERT_TRUE(store.ok());
  EXPECT_EQ(platform::TrimRight(store->storeName), "Tea House");
  EXPECT_EQ(platform::TrimRight(store->description[0]), "Fine teas from far away.");
  EXPECT_EQ(store->taxRate, 8.0);
  EXPECT_EQ(store->upsGroundPerOunce, 0.2);
  EXPECT_EQ(platform::TrimRight(store->departments[1]), "CAKES");
  struct stat info {};
  ASSERT_EQ(stat(mall.File("SHOP9.STR").c_str(), &info), 0);
  EXPECT_EQ(info.st_size, static_cast<off_t>(malldata::kStoreRecordSize));

  if (withStocker) {
    tmux.Keys("Down Down Enter");  // Store Maintenance: stocker for SHOP9 in the same terminal
    ASSERT_TRUE(tmux.WaitForSettledScreen({"Add New Products"})) << tmux.Screen();
    tmux.Keys("Up Enter");  // stocker's "  Quit"
    ASSERT_TRUE(tmux.WaitForSettledScreen(
        {"MAIN MENU", "Store Maintenance", "Welcome To Quillsoft's Offline"}))
        << tmux.Screen();
  }
  tmux.Keys("Up Enter");  // "  Quit": the menu is drawn afresh with item 1 highlighted
  std::string exitStatus;
  for (int waited = 0; (exitStatus = mall.Read("exit.txt")).empty() && waited < 10000;
       waited += 50) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(exitStatus, "0\n") << tmux.Screen();

  // The door's store front shows the new store file.
  for (const char* name : {"open.ans", "menu.ans", "help.ans", "order.ans"}) {
    ASSERT_TRUE(Copy(std::string(STOREVIA_DEMO_DIR) + "/" + name, mall.File(name)));
  }
  mall.Write("door.sh",
             "TERM=xterm-256color '" + BuiltProgram("shopdoor") + "' LOCAL\nexec sleep 30\n");
  platform::testing::TmuxWindow door(mall.path(), "ownerkit-door", "set -g status off\n");
  ASSERT_TRUE(door.Start("sh door.sh"));
  ASSERT_TRUE(door.WaitForSettledScreen({"InterBBS Shopping Center"})) << door.Screen();
  door.Keys("Enter");
  ASSERT_TRUE(door.WaitForSettledScreen({"Stores In Mall:  1"})) << door.Screen();
  door.Keys("B");
  ASSERT_TRUE(door.WaitForSettledScreen({"Tea House"})) << door.Screen();
  door.Keys("Enter");
  ASSERT_TRUE(door.WaitForSettledScreen({"Ann Lee Welcomes you to....", "TEA HOUSE",
                                         "Fine teas from far away.", "Cakes baked daily.",
                                         "Springfield, IL", "555-0123"}))
      << door.Screen();
}

TEST(OwnerkitTmux, StoreMaintenanceLendsTheTerminalToStockerAndTakesItBack) {
  if (!platform::testing::TmuxWindow::Available()) GTEST_SKIP() << "tmux is not installed";
  platform::testing::TemporaryDirectory dir("ownerkit_stocker");
  const std::string d = dir.path();
  ASSERT_TRUE(Copy(BuiltProgram("ownerkit"), d + "/ownerkit"));
  ASSERT_EQ(chmod((d + "/ownerkit").c_str(), 0755), 0);
  // A stand-in stocker that reads a line the ordinary way: it works only in the terminal's own
  // modes, with ownerkit's curses out of the way.
  platform::testing::WriteTestFile(
      d + "/stocker",
      "#!/bin/sh\necho \"stand-in stocker for [$1] ($#)\"\nprintf 'type a line: '\nread line\n"
      "echo \"$1 $line\" > stocker.txt\n");
  ASSERT_EQ(chmod((d + "/stocker").c_str(), 0755), 0);
  platform::testing::WriteTestFile(d + "/kit.sh",
                                   "./ownerkit\necho $? > exit.txt\nexec sleep 30\n");
  platform::testing::TmuxWindow tmux(d, "ownerkit-stocker", "set -g status off\n");
  ASSERT_TRUE(tmux.Start("sh kit.sh"));
  ASSERT_TRUE(tmux.WaitForSettledScreen({"Press [ENTER]", "Owner Management"})) << tmux.Screen();
  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.WaitForSettledScreen({"CODE [NOT PASSWORD]"})) << tmux.Screen();
  Answer(tmux, "SHOP$9");  // a shell character in the code stays part of one argument
  ASSERT_TRUE(tmux.WaitForSettledScreen({"MAIN MENU", "Order History"})) << tmux.Screen();
  tmux.Keys("Down Down Enter");
  ASSERT_TRUE(tmux.WaitForSettledScreen({"stand-in stocker for [SHOP$9] (1)", "type a line:"}))
      << tmux.Screen();
  Answer(tmux, "hello there");
  ASSERT_TRUE(
      tmux.WaitForSettledScreen({"MAIN MENU", "Welcome To Quillsoft's Offline", "Order History"}))
      << tmux.Screen();
  EXPECT_EQ(tmux.Screen().find("stand-in stocker"), std::string::npos);  // every cell drawn again
  EXPECT_EQ(platform::testing::ReadTestFile(d + "/stocker.txt"), "SHOP$9 hello there\n");
  tmux.Keys("Up Enter");
  std::string exitStatus;
  for (int waited = 0;
       (exitStatus = platform::testing::ReadTestFile(d + "/exit.txt")).empty() && waited < 10000;
       waited += 50) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(exitStatus, "0\n");
}

TEST(OwnerkitTmux, ASignalGivesTheTerminalBack) {
  if (!platform::testing::TmuxWindow::Available()) GTEST_SKIP() << "tmux is not installed";
  platform::testing::TemporaryDirectory dir("ownerkit_signal");
  const std::string program = BuiltProgram("ownerkit");
  platform::testing::WriteTestFile(
      dir.path() + "/kit.sh", "stty -a > before.txt\n'" + program +
                                  "'\necho $? > exit.txt\nstty -a > after.txt\nexec sleep 30\n");
  platform::testing::TmuxWindow tmux(dir.path(), "ownerkit-signal", "set -g status off\n");
  ASSERT_TRUE(tmux.Start("sh kit.sh"));
  ASSERT_TRUE(tmux.WaitForSettledScreen({"Press [ENTER]", "Owner Management"})) << tmux.Screen();
  // ownerkit is the only child of the pane's shell.
  const std::string shell = tmux.Format("#{pane_pid}");
  const std::string child =
      platform::testing::ShellOutput("pgrep -P " + std::to_string(std::atoi(shell.c_str())));
  const pid_t pid = std::atoi(child.c_str());
  ASSERT_GT(pid, 0) << shell << child;
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  std::string exitStatus;
  for (int waited = 0;
       (exitStatus = platform::testing::ReadTestFile(dir.path() + "/after.txt")).empty() &&
       waited < 10000;
       waited += 50) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(platform::testing::ReadTestFile(dir.path() + "/exit.txt"),
            std::to_string(128 + SIGTERM) + "\n");
  // The terminal's modes are as they were before: line editing and echo back on.
  EXPECT_EQ(platform::testing::ReadTestFile(dir.path() + "/after.txt"),
            platform::testing::ReadTestFile(dir.path() + "/before.txt"));
}

// The owner's road at home in a real terminal: a code stocker would refuse is said under the
// box; the orders are paged through, and back; Delete Orders removes the order seen to its end
// and keeps the one left half read; Escape leaves the create dialogue without a store file; and
// stocker failing is said on the main menu's bottom rows.
TEST(OwnerkitTmux, TheOrdersSeenAreDeletedAndFailuresAreSaid) {
  if (!platform::testing::TmuxWindow::Available()) GTEST_SKIP() << "tmux is not installed";
  mall::testing::MallDir mall;
  for (const char* name : {"ownerkit", "stocker"}) {
    ASSERT_TRUE(Copy(BuiltProgram(name), mall.File(name)));
    ASSERT_EQ(chmod(mall.File(name).c_str(), 0755), 0);
  }
  std::string first = "\x01\r\n--- NEW ORDER ---\r\nNAME: First Caller\r\n";
  std::string second = "\x01\r\n--- NEW ORDER ---\r\nNAME: Second Caller\r\n";
  for (int line = 1; line <= 30; ++line) {
    first += "first line " + std::to_string(line) + "\r\n";
    second += "second line " + std::to_string(line) + "\r\n";
  }
  mall.Write("SHOP9.ORD", first + second);
  std::filesystem::create_directory(mall.File("SHOP9.DPT"));  // stocker cannot read it
  mall.Write("kit.sh",
             "export TERM=xterm-256color\n./ownerkit\necho $? > exit.txt\nexec sleep 30\n");

  platform::testing::TmuxWindow tmux(mall.path(), "ownerkit-orders", "set -g status off\n");
  ASSERT_TRUE(tmux.Start("sh kit.sh"));
  ASSERT_TRUE(tmux.WaitForSettledScreen({"Press [ENTER]", "Owner Management"})) << tmux.Screen();
  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.WaitForSettledScreen({"CODE [NOT PASSWORD]"})) << tmux.Screen();
  Answer(tmux, "SHOP9 X");
  ASSERT_TRUE(tmux.WaitForSettledScreen({"A store code holds no blanks. Please enter it again."}))
      << tmux.Screen();
  Answer(tmux, "SHOP9");
  ASSERT_TRUE(tmux.WaitForSettledScreen({"MAIN MENU", "Order History"})) << tmux.Screen();

  tmux.Keys("Up Up Enter");  // "  Order History", from the bottom
  ASSERT_TRUE(tmux.WaitForSettledScreen({"View Orders", "Delete Orders"})) << tmux.Screen();
  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.WaitForSettledScreen({"NAME: First Caller", "Order #  1, page 1"}))
      << tmux.Screen();
  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.WaitForSettledScreen({"first line 30", "Order #  1, page 2"})) << tmux.Screen();
  tmux.Keys("b");
  ASSERT_TRUE(tmux.WaitForSettledScreen({"NAME: First Caller", "Order #  1, page 1"}))
      << tmux.Screen();
  tmux.Keys("PageDown PageDown");
  ASSERT_TRUE(tmux.WaitForSettledScreen({"NAME: Second Caller", "Order #  2, page 1"}))
      << tmux.Screen();
  tmux.Keys("q");  // the second order left before its end
  ASSERT_TRUE(tmux.WaitForSettledScreen({"View Orders", "Delete Orders"})) << tmux.Screen();
  tmux.Keys("Down Enter");
  ASSERT_TRUE(tmux.WaitForSettledScreen({"1 order deleted. 1 order you have not seen stay."}))
      << tmux.Screen();
  EXPECT_EQ(mall.Read("SHOP9.ORD"), second);
  EXPECT_EQ(tmux.Screen().find("Error"), std::string::npos) << tmux.Screen();
  tmux.Keys("Up Enter");  // the order manager's "  Quit"
  ASSERT_TRUE(tmux.WaitForSettledScreen({"MAIN MENU", "Store Information"})) << tmux.Screen();

  tmux.Keys("Down Enter");  // Store Information
  ASSERT_TRUE(tmux.WaitForSettledScreen({"Create Store Information File"})) << tmux.Screen();
  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.WaitForSettledScreen({"Please Enter the Name of Your Store:"})) << tmux.Screen();
  // A letter code page 437 lacks goes in as its plain letter; the euro sign, which has no form
  // there at all, not (the terminal's bell says so).
  tmux.Keys("-l 'Caf\u00e9 Nov\u00fd \u20ac5'");
  ASSERT_TRUE(tmux.WaitForSettledScreen({"Caf\u00e9 Novy 5"})) << tmux.Screen();
  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.WaitForSettledScreen({"Please Enter Your Mailing Address:"})) << tmux.Screen();
  tmux.Keys("Escape");
  ASSERT_TRUE(tmux.WaitForSettledScreen({"Leave this dialogue without saving?", "Stay", "Leave"}))
      << tmux.Screen();
  tmux.Keys("Right Enter");
  ASSERT_TRUE(tmux.WaitForSettledScreen({"Store Information Control Center"})) << tmux.Screen();
  EXPECT_FALSE(mall.Exists("SHOP9.STR"));
  tmux.Keys("Up Enter");  // the editor's "  Quit"
  ASSERT_TRUE(tmux.WaitForSettledScreen({"MAIN MENU", "Store Maintenance"})) << tmux.Screen();

  tmux.Keys("Down Down Enter");  // Store Maintenance: stocker lists a product file it cannot read
  ASSERT_TRUE(tmux.WaitForSettledScreen({"Add New Products"})) << tmux.Screen();
  tmux.Keys("Down Down Down Enter");
  ASSERT_TRUE(tmux.WaitForSettledScreen({"in which to List Product:"})) << tmux.Screen();
  tmux.Keys("2 Enter");
  ASSERT_TRUE(tmux.WaitForSettledScreen(
      {"MAIN MENU", "the product manager ended with status 1: stocker:", "SHOP9.DPT"}))
      << tmux.Screen();
  tmux.Keys("Up Enter");
  std::string exitStatus;
  for (int waited = 0; (exitStatus = mall.Read("exit.txt")).empty() && waited < 10000;
       waited += 50) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(exitStatus, "0\n") << tmux.Screen();
}

// The kit's aarch64 ownerkit, unpacked from ownerkit.zip and run through qemu in a real terminal
// from a store folder of its own: its screens and keys, and the kit's help files above its folder.
TEST(OwnerkitTmux, TheAarch64KitRunsInATerminal) {
  if (!platform::testing::TmuxWindow::Available()) GTEST_SKIP() << "tmux is not installed";
  if (!STOREVIA_KIT_HAS_AARCH64) GTEST_SKIP() << "this build has no aarch64 programs";
  if (platform::testing::ShellOutput("command -v qemu-aarch64").empty() ||
      platform::testing::ShellOutput("command -v unzip").empty()) {
    GTEST_SKIP() << "qemu-aarch64 or unzip is not installed";
  }
  platform::testing::TemporaryDirectory dir("ownerkit_aarch64");
  const std::string d = dir.path();
  ASSERT_EQ(
      std::system(("unzip -q '" + std::string(OWNERKIT_ZIP_PATH) + "' -d '" + d + "/kit'").c_str()),
      0);
  ASSERT_TRUE(std::filesystem::create_directory(d + "/store"));
  platform::testing::WriteTestFile(
      d + "/store/kit.sh",
      "export TERM=xterm-256color\nqemu-aarch64 ../kit/aarch64/ownerkit\necho $? > exit.txt\n"
      "exec sleep 30\n");
  platform::testing::TmuxWindow tmux(d + "/store", "ownerkit-aarch64", "set -g status off\n");
  ASSERT_TRUE(tmux.Start("sh kit.sh"));
  ASSERT_TRUE(tmux.WaitForSettledScreen({"Press [ENTER]", "Owner Management"}, 30000))
      << tmux.Screen();
  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.WaitForSettledScreen({"CODE [NOT PASSWORD]"})) << tmux.Screen();
  Answer(tmux, "SHOP1");
  ASSERT_TRUE(tmux.WaitForSettledScreen({"MAIN MENU", "Order History"})) << tmux.Screen();
  tmux.Keys("Enter");  // Help
  ASSERT_TRUE(tmux.WaitForSettledScreen({"Storevia Online Help"})) << tmux.Screen();
  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.WaitForSettledScreen({"GENERAL", "UPDATES"})) << tmux.Screen();
  tmux.Keys("Enter");  // General Help: 11.hlp of the kit, above aarch64/
  ASSERT_TRUE(tmux.WaitForSettledScreen({"GENERAL HELP", "Press [ENTER] to Return to Help Menu:"}))
      << tmux.Screen();
  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.WaitForSettledScreen({"Storevia Online Help"})) << tmux.Screen();
  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.WaitForSettledScreen({"GENERAL", "UPDATES"})) << tmux.Screen();
  tmux.Keys("Escape");
  ASSERT_TRUE(tmux.WaitForSettledScreen({"MAIN MENU", "Order History"})) << tmux.Screen();
  tmux.Keys("Up Enter");
  std::string exitStatus;
  for (int waited = 0;
       (exitStatus = platform::testing::ReadTestFile(d + "/store/exit.txt")).empty() &&
       waited < 10000;
       waited += 50) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(exitStatus, "0\n") << tmux.Screen();
}

// Runs the program with input and output away from any terminal.
int RunOwnerkit(const std::vector<std::string>& args, std::string* output) {
  platform::testing::TemporaryDirectory dir("ownerkit_cli");
  const std::string out = dir.path() + "/out";
  const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int in = open("/dev/null", O_RDONLY);
  platform::RunRequest request;
  request.argv = {BuiltProgram("ownerkit")};
  request.argv.insert(request.argv.end(), args.begin(), args.end());
  request.stdinFd = in;
  request.stdoutFd = fd;
  request.stderrFd = fd;
  platform::RealProcesses processes;
  const int status = processes.Run(request);
  close(fd);
  close(in);
  *output = platform::testing::ReadTestFile(out);
  return status;
}

TEST(OwnerkitCommandLine, HelpVersionUsageAndNoTerminal) {
  std::string text;
  EXPECT_EQ(RunOwnerkit({"--version"}, &text), 0);
  EXPECT_EQ(text, "ownerkit (Storevia) 0.90\n");
  EXPECT_EQ(RunOwnerkit({"--help"}, &text), 0);
  EXPECT_NE(text.find("STOREVIA_PRINT_COMMAND"), std::string::npos);
  EXPECT_EQ(RunOwnerkit({"SHOP1"}, &text), 2);
  EXPECT_EQ(text, "usage: ownerkit [--help | --version]\n");
  EXPECT_EQ(RunOwnerkit({}, &text), 1);
  EXPECT_NE(text.find("needs a terminal"), std::string::npos);
}

}  // namespace
}  // namespace ownerkit
