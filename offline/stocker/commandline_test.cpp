// stocker's command line: --help, --version, and the store code checked before any file is named.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/builtprogram_testing.h"
#include "platform/processes_testing.h"
#include "platform/tempdir_testing.h"

namespace stocker::testing {
namespace {

TEST(StockerCommandLine, HelpVersionAndTheStoreCode) {
  platform::testing::TemporaryDirectory scratch("stocker_cli");
  platform::testing::TemporaryDirectory work("stocker_cli_work");
  ASSERT_FALSE(scratch.path().empty());
  ASSERT_FALSE(work.path().empty());
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;  // the start of standard output
    std::string err;  // a part of standard error
  } cases[] = {
      {{"--help"}, 0, "usage: stocker STORE-CODE", ""},
      {{"--version"}, 0, "stocker (Storevia) ", ""},
      {{}, 2, "", "usage: stocker STORE-CODE"},
      {{"SHOP1", "SHOP2"}, 2, "", "usage: stocker"},
      {{"../SHOP1"}, 2, "", "\"../SHOP1\" is not a store code"},
      {{"TOOLONGCODE"}, 2, "", "is not a store code: A store code has at most 8 characters."},
      {{"123"}, 2, "", "is not a store code: A store code is not digits alone."},
      {{"-SHOP"}, 2, "", "is not a store code: A store code does not start with -."},
      {{"SHOP 9"}, 2, "", "is not a store code: A store code holds no blanks."},
      {{"*"}, 2, "", "is not a store code"},
      {{"   "}, 2, "", "is not a store code"},
      // A control byte is shown harmless; shell characters are only characters.
      {{"E\x1b[2J"}, 2, "", "\"E.[2J\" is not a store code"},
      {{"a;rm -rf *"}, 2, "", "\"a;rm -rf *\" is not a store code"},
      {{"$(touch x)"}, 2, "", "is not a store code"},
      {{"/tmp/x"}, 2, "", "is not a store code"},
      // A good code (blanks around it dropped) goes on to the terminal, which a pipe is not.
      {{"  SHOP1 "}, 1, "", "needs a terminal"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv = {platform::testing::BuiltProgram("stocker")};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    platform::testing::CapturedRun run =
        platform::testing::RunCaptured(argv, scratch.path(), work.path());
    const std::string shown = ::testing::PrintToString(c.args);
    EXPECT_EQ(run.status, c.status) << shown << run.err;
    EXPECT_EQ(run.out.substr(0, c.out.size()), c.out) << shown;
    EXPECT_NE(run.err.find(c.err), std::string::npos) << shown << run.err;
    // No file was named, let alone made.
    EXPECT_TRUE(std::filesystem::is_empty(work.path())) << shown;
  }
}

}  // namespace
}  // namespace stocker::testing
