// A caller session started from a DOOR32.SYS naming a telnet socket, with the smallest door on
// the framework (shopdoor's is door/mall/door32_process_test.cpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "door/portico/door32call_testing.h"
#include "door/portico/dropfiles/dropfiles_testing.h"
#include "platform/builtprogram_testing.h"

namespace portico {
namespace {

using testing::Door32Call;
using testing::TelnetClient;

TEST(Door32SessionTest, TelnetCallerTalksToTheDoorOnTheInheritedSocket) {
  Door32Call call;
  call.Start(platform::testing::BuiltProgram("portico_door32door"));
  TelnetClient& caller = call.caller();

  EXPECT_TRUE(caller.WaitFor("Your word? ")) << caller.text();
  EXPECT_NE(caller.text().find("Hello Alice Example on node 2"), std::string::npos)
      << caller.text();
  // The door offered to echo and to suppress go-ahead, as a telnet server does.
  EXPECT_NE(std::find(caller.offers().begin(), caller.offers().end(),
                      std::make_pair(testing::kWill, uint8_t{1})),
            caller.offers().end());
  // A telnet client ends the line with CR NUL; the door echoes what is typed.
  caller.Send(std::string("mall\r\0", 6));
  EXPECT_TRUE(caller.WaitFor("You said mall")) << caller.text();
  EXPECT_NE(caller.text().find("\x1b[1;33;44mm"), std::string::npos);
  EXPECT_TRUE(caller.WaitFor("Thank you for using")) << caller.text();
  EXPECT_TRUE(caller.WaitFor("Please wait while")) << caller.text();
  EXPECT_TRUE(caller.WaitForEnd());
  EXPECT_EQ(call.ExitCode(), 0);
  // The drop file is read only: the door left it as the BBS wrote it.
  EXPECT_EQ(call.bbs().Names("bbs/temp1"), std::vector<std::string>{"door32.sys"});
  EXPECT_EQ(call.bbs().Read("bbs/temp1/door32.sys").substr(0, 3), "2\r\n");
}

}  // namespace
}  // namespace portico
