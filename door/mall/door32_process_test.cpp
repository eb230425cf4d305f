// shopdoor started from a DOOR32.SYS naming a telnet socket, as today's Linux BBSes start it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/portico/door32call_testing.h"
#include "door/portico/dropfiles/dropfiles_testing.h"
#include "platform/builtprogram_testing.h"

namespace mall::testing {
namespace {

using portico::testing::Door32Call;
using portico::testing::TelnetClient;

TEST(Door32SessionTest, TelnetCallerVisitsTheMallAndQuits) {
  Door32Call call;
  call.Start(platform::testing::BuiltProgram("shopdoor"));
  TelnetClient& caller = call.caller();

  // The door asks where the cursor is to learn whether the caller has ANSI; the client answers.
  ASSERT_TRUE(caller.WaitFor("\x1b[6n")) << caller.text();
  caller.Send("\x1b[1;1R");
  ASSERT_TRUE(caller.WaitFor("InterBBS Shopping Center")) << caller.text();
  caller.Send("\r");
  ASSERT_TRUE(caller.WaitFor("uit Back to BBS")) << caller.text();
  caller.Send("q");
  EXPECT_TRUE(caller.WaitFor("Thank you for using")) << caller.text();
  EXPECT_TRUE(caller.WaitFor("The Test BBS")) << caller.text();
  EXPECT_TRUE(caller.WaitForEnd());
  EXPECT_EQ(call.ExitCode(), 0);
  EXPECT_EQ(call.bbs().Names("bbs/temp1"), std::vector<std::string>{"door32.sys"});
}

}  // namespace
}  // namespace mall::testing
