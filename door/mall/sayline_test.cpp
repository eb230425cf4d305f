#include "door/mall/sayline.h"

#include <gtest/gtest.h>

#include <string>

#include "door/portico/portico_testing.h"
#include "door/portico/sessionstate.h"
#include "platform/cellbuffer.h"
#include "platform/commport.h"
#include "platform/localconsole.h"
#include "platform/pccolours.h"

namespace mall {

namespace colour = platform::colour;

namespace {

const std::string E = "\x1b";

TEST(SayLine, EndsTheLineUnlessAskedToStay) {
  portico::testing::TestDoor door;
  door.session.state.cursorRow = 4;
  SayLine(door.session, "Store ^name^", colour::kLightCyan);
  EXPECT_EQ(door.session.state.cursorRow, 5);
  EXPECT_EQ(door.port.TakeSent(), E + "[4;1f" + E + "[1;36;40mStore " + E + "[0m" + E +
                                      "[1;31;40mname" + E + "[0m" + E + "[1;36;40m" + E +
                                      "[0m\r\n");
  SayLine(door.session, "Answer: ", colour::kYellow, LineEnd::kStay);
  EXPECT_EQ(door.session.state.cursorRow, 5);
  EXPECT_EQ(door.session.state.cursorCol, 9);
}

TEST(AskField, YellowOnBlueEndsWhenFull) {
  portico::testing::TestDoor door;
  door.port.QueueInput("12345");
  AskField(door.session, 3);
  EXPECT_EQ(door.session.state.lastInput, "123");
  EXPECT_EQ(door.console.cells().At(1, 1).attr, platform::MakeAttr(14, 1));
  portico::testing::TestDoor idle;
  AskField(idle.session, 1);
  EXPECT_EQ(idle.session.state.lastInput, "-1");
}

TEST(AskField, MaskedFieldShowsStarsLocallyAndTheTypingToTheCaller) {
  portico::testing::TestDoor door;
  door.port.QueueInput("4111\r");
  AskField(door.session, 30, portico::LocalEcho::kMasked);
  EXPECT_EQ(door.session.state.lastInput, "4111");
  EXPECT_EQ(door.Row(1).substr(0, 5), "**** ");
  EXPECT_NE(door.port.sent().find(E + "[1;33;44m4"), std::string::npos);
  // The mask lasts for the one field.
  door.port.QueueInput("42\r");
  AskField(door.session, 30);
  EXPECT_EQ(door.Row(2).substr(0, 3), "42 ");
}

}  // namespace
}  // namespace mall
