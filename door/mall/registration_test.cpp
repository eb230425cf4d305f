// Store registration mode: the nine local screens and the registry file.
#include "door/mall/registration.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "door/mall/mall_testing.h"
#include "malldata/fields.h"
#include "malldata/registry.h"
#include "platform/cellbuffer.h"
#include "platform/clock.h"
#include "platform/commport.h"
#include "platform/localconsole.h"
#include "platform/pckeys.h"
#include "platform/processes.h"
#include "platform/smalldisk_testing.h"

namespace mall::testing {
namespace {

using platform::MakeAttr;

// The sysop's terminal: types one answer line after another and keeps the screen as it stood
// when each answer was begun. Running out of answers is a test failure, never a hang; with
// `hangsUp` the terminal is gone after the answers instead, as a hung-up terminal reads.
class SysopKeyboard : public platform::TerminalMirror {
 public:
  explicit SysopKeyboard(std::vector<std::string> answers, bool hangsUp = false)
      : answers_(std::move(answers)), hangsUp_(hangsUp) {}
  void Render(const platform::CellBuffer& cells, int, int, bool) override { last_ = cells; }
  std::optional<int> ReadKey() override {
    if (line_ >= answers_.size() && hangsUp_ && ++readsAfterHangUp_ < 100) return std::nullopt;
    if (line_ >= answers_.size()) throw std::runtime_error("registration asked for more answers");
    if (pos_ == 0) screens.push_back(last_);
    const std::string& answer = answers_[line_];
    if (pos_ == answer.size()) {
      ++line_;
      pos_ = 0;
      return platform::key::kEnter;
    }
    return static_cast<unsigned char>(answer[pos_++]);
  }
  int PollFd() const override { return -1; }  // no descriptor: keys come at once, or never
  void Suspend() override {}
  void Resume() override {}

  std::vector<platform::CellBuffer> screens;
  platform::CellBuffer last_;

 private:
  std::vector<std::string> answers_;
  bool hangsUp_;
  int readsAfterHangUp_ = 0;
  size_t line_ = 0;
  size_t pos_ = 0;
};

struct Registration {
  Registration(const MallDir& mall, std::vector<std::string> answers, bool hangsUp = false) {
    auto keyboard = std::make_unique<SysopKeyboard>(std::move(answers), hangsUp);
    SysopKeyboard* keys = keyboard.get();
    platform::TestClock clock(TestDay());
    platform::NoLinePort noLine;
    platform::LocalConsole console(std::move(keyboard));
    platform::TestProcesses processes;
    portico::Session session({.clock = clock,
                              .port = noLine,
                              .console = console,
                              .processes = processes,
                              .workingDirectory = mall.path()});
    exitCode = RunRegistration(session);
    screens = keys->screens;
    finalScreen = console.cells();
  }
  int exitCode = -1;
  std::vector<platform::CellBuffer> screens;
  platform::CellBuffer finalScreen;
};

const std::vector<std::string> kAnswers{"",  "shop9",      "1",     "234",       "5",
                                        "0", "Peoria, IL", "pass1", "Dana Owner"};

TEST(Registration, NineScreensThenTheRegistryFile) {
  MallDir mall;
  Registration run(mall, kAnswers);
  EXPECT_EQ(run.exitCode, 0);
  ASSERT_EQ(run.screens.size(), 9u);
  struct Expected {
    int row;
    std::string text;
    int colour;
  };
  const Expected expected[] = {
      {5, "PRESS [ENTER]", 10},
      {7, "Please Enter Code For Store You Are Adding:", 13},
      {2, "Enter 0 :", 15},
      {2, "Enter 0 :", 14},
      {2, "Enter 0 :", 11},
      {2, "Enter 0 or if you're not a point enter 0 :", 12},
      {1, "Please Enter the City and State Where This Store is Located.", 7},
      {4, "Please Enter 1-8 Character Password:", 9},
      {1, "Please enter the First and Last name of the Store Owner.", 4},
  };
  for (size_t i = 0; i < 9; ++i) {
    EXPECT_EQ(RowText(run.screens[i], expected[i].row), expected[i].text) << i;
    EXPECT_EQ(run.screens[i].At(1, 1).attr, MakeAttr(expected[i].colour, 0)) << i;
    EXPECT_EQ(RowText(run.screens[i], expected[i].row + 1), "") << i;  // cleared each time
  }
  EXPECT_EQ(RowText(run.screens[0], 1),
            "Here you will be able to ADD new Stores to Your Mall.  Once you have");
  EXPECT_EQ(RowText(run.screens[1], 5), "this code.");
  EXPECT_EQ(RowText(run.screens[7], 3), "Online so they can access the Store Manager Menu!");
  EXPECT_EQ(RowText(run.finalScreen, 1), "New Store Added!");

  EXPECT_EQ(mall.Read("shop9.INF"),
            malldata::JoinLines({"1", "234", "5", "0", "Peoria, IL", "shop9",
                                 malldata::scramblePassword("pass1", malldata::kDefaultScrambleKey),
                                 "Dana Owner"}));
  // Nothing but the registry file, and no store is listed yet.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(mall.path()),
                          std::filesystem::directory_iterator()),
            1);
}

TEST(Registration, AnExistingRegistryFileIsReplacedAndTheStoreFilesStay) {
  MallDir mall;
  mall.Write("SHOP9.INF", "old\r\n");
  mall.Write("SHOP9.STR", "store");
  std::vector<std::string> answers = kAnswers;
  answers[2] = " 1";  // a leading blank stays
  Registration run(mall, answers);
  EXPECT_FALSE(mall.Exists("shop9.INF"));
  EXPECT_EQ(malldata::SplitLines(mall.Read("SHOP9.INF")).at(0), " 1");
  EXPECT_EQ(mall.Read("SHOP9.STR"), "store");
  EXPECT_EQ(RowText(run.finalScreen, 1), "New Store Added!");
}

TEST(Registration, ACodeThatCannotNameAFileAddsNothing) {
  for (const char* code :
       {"", "../evil", "TOOLONGCODE", "A.B", "A B", "1", "0042", "/tmp/evil", "C:EVIL", "A\\B",
        "SUB/EVIL", "..", "*", "EV?L", "E\x1b[2J", "a;rm *", "a|b", "a>b"}) {
    MallDir mall;
    std::vector<std::string> answers = kAnswers;
    answers[1] = code;
    Registration run(mall, answers);
    EXPECT_EQ(RowText(run.finalScreen, 3), "No store was added.") << code;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(mall.path()),
                            std::filesystem::directory_iterator()),
              0)
        << code;
    EXPECT_FALSE(
        std::filesystem::exists(std::filesystem::path(mall.path()).parent_path() / "evil.INF"));
  }
}

TEST(Registration, AFileThatCannotBeWrittenIsNotReportedAsAdded) {
  MallDir mall;
  std::filesystem::create_directory(mall.File("SHOP9.INF"));
  Registration run(mall, kAnswers);
  EXPECT_EQ(RowText(run.finalScreen, 1), "The registry file could not be written:");
  bool said = false;
  for (int row = 2; row <= 6; ++row)
    said = said || RowText(run.finalScreen, row) == "No store was added.";
  EXPECT_TRUE(said);
  for (int row = 1; row <= 23; ++row) EXPECT_NE(RowText(run.finalScreen, row), "New Store Added!");
  EXPECT_TRUE(std::filesystem::is_directory(mall.File("SHOP9.INF")));
}

TEST(Registration, AFullDiskLeavesTheOldRegistryFileAndSaysWhy) {
  MallOnSmallDisk on;
  if (!on.disk.mounted()) GTEST_SKIP() << on.disk.why();
  const MallDir& mall = *on.mall;
  mall.Write("SHOP9.INF", "old\r\n");
  ASSERT_TRUE(on.disk.Fill());
  Registration run(mall, kAnswers);
  EXPECT_EQ(RowText(run.finalScreen, 1), "The registry file could not be written:");
  std::string screen;
  for (int row = 2; row <= 6; ++row) screen += RowText(run.finalScreen, row);  // one wrapped line
  EXPECT_NE(screen.find("SHOP9.INF: No space left on device"), std::string::npos) << screen;
  EXPECT_NE(screen.find("No store was added."), std::string::npos) << screen;
  EXPECT_EQ(mall.Read("SHOP9.INF"), "old\r\n");
  // Nothing else: the temporary file of the new registry file is gone with the failure.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(mall.path()),
                          std::filesystem::directory_iterator()),
            1);
}

TEST(Registration, ATerminalThatHangsUpEndsItWithoutAStore) {
  MallDir mall;
  Registration run(mall, {"", "shop9", "1"}, /*hangsUp=*/true);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_FALSE(mall.Exists("shop9.INF"));
  EXPECT_NE(RowText(run.finalScreen, 1).find("no store added"), std::string::npos);
}

TEST(Registration, TheDoorRunsItForTheWordAddWithoutACallerSession) {
  MallDir mall;
  RunOptions options;
  options.arguments = {" add"};
  for (const std::string& answer : kAnswers) {
    for (char ch : answer) options.localKeys.push_back(static_cast<unsigned char>(ch));
    options.localKeys.push_back(platform::key::kEnter);
  }
  DoorRun run(mall, {}, options);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(run.sent.empty());
  EXPECT_TRUE(mall.Exists("shop9.INF"));
  EXPECT_EQ(RowText(run.finalScreen, 1), "New Store Added!");

  // Keys that stop before the last screen add nothing.
  MallDir short_;
  options.localKeys.resize(5);
  DoorRun cut(short_, {}, options);
  EXPECT_EQ(cut.exitCode, 0);
  EXPECT_FALSE(short_.Exists("shop9.INF"));
  EXPECT_NE(RowText(cut.finalScreen, 1).find("no store added"), std::string::npos);
}

}  // namespace
}  // namespace mall::testing
