#include "door/portico/inputstep.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "door/portico/portico.h"
#include "door/portico/portico_testing.h"
#include "door/portico/sessionstate.h"
#include "platform/clock_testing.h"
#include "platform/commport.h"
#include "platform/localconsole.h"
#include "platform/pckeys.h"

namespace portico {
namespace {

using testing::TestDoor;

namespace key = platform::key;

std::string Describe(const Input& input) {
  switch (input.kind) {
    case Input::Kind::kNothing:
      return "nothing";
    case Input::Kind::kLookAgain:
      return "again";
    case Input::Kind::kCallerByte:
      return "byte " + std::to_string(input.key);
    case Input::Kind::kArrowWord:
      return std::string("word ") + input.word;
    case Input::Kind::kSysopKey:
      return "key " + std::to_string(input.key);
    case Input::Kind::kLineGone:
      return "gone";
  }
  return "?";
}

std::string Byte(char ch) { return "byte " + std::to_string(static_cast<unsigned char>(ch)); }
std::string Key(int code) { return "key " + std::to_string(code); }

TEST(InputStep, EachPassGivesTheNextInput) {
  struct Case {
    const char* what;
    std::string callerTypes;
    std::vector<int> sysopPresses;
    std::vector<std::string> passes;
    std::function<void(TestDoor&)> before = [](TestDoor&) {};
  };
  const Case cases[] = {
      {"a typed byte", "a", {}, {Byte('a'), "nothing"}},
      {"a cursor key is its arrow word", "\x1b[A", {}, {"again", "again", "word UP", "nothing"}},
      {"the other form of a cursor key", "\x1bOD", {}, {"again", "again", "word LEFT"}},
      {"other sequences of the terminal are dropped whole",
       "\x1b[1;5Hx",
       {},
       {"again", "again", "again", "again", "again", "again", Byte('x')}},
      {"a byte after a lone ESC is typed", "\x1bx", {}, {"again", Byte('x')}},
      {"a sysop's key", "", {key::kF1}, {Key(key::kF1), "nothing"}},
      {"a caller typing without pause lets the sysop's key through",
       "xy",
       {key::kF8},
       {Byte('x'), Key(key::kF8), Byte('y')}},
      {"a FOSSIL star is nothing",
       "*a",
       {},
       {"again", Byte('a')},
       [](TestDoor& door) { door.session.state.fossilMode = true; }},
      {"keys kept while an ANSI screen went out come first",
       "j",
       {},
       {Byte('k'), Byte('j')},
       [](TestDoor& door) { door.session.state.keysAhead = "k"; }},
      {"an Enter right after a field that filled up is passed over",
       "\r\r",
       {},
       {"again", Byte('\r')},
       [](TestDoor& door) {
         door.session.state.fullFieldEndedMs = MillisecondsOfDay(door.session);
       }},
      {"a local session reads no line",
       "a",
       {'b'},
       {Key('b'), "nothing"},
       [](TestDoor& door) { door.session.state.localMode = true; }},
      {"the status line's half-minute redraw is a pass of its own",
       "",
       {},
       {"again", "nothing"},
       [](TestDoor& door) { door.session.state.lastStatusSecond = -1; }},
      {"a line lost before the session started ends the field",
       "",
       {},
       {"gone"},
       [](TestDoor& door) {
         door.session.state.started = false;
         door.port.DropCarrier();
       }},
  };
  for (const Case& c : cases) {
    TestDoor door;
    // The test day starts on a half minute: the redraw is due unless a case asks for it.
    door.session.state.lastStatusSecond = SecondsOfDay(door.session);
    c.before(door);
    door.port.QueueInput(c.callerTypes);
    for (int press : c.sysopPresses) door.console.QueueKey(press);
    InputStep step(door.session);
    std::vector<std::string> passes;
    for (size_t i = 0; i < c.passes.size(); ++i) passes.push_back(Describe(step.Next()));
    EXPECT_EQ(passes, c.passes) << c.what;
  }
}

TEST(InputStep, EveryByteOfTheCallersCountsAsActivity) {
  TestDoor door;
  door.session.state.lastActivity = SecondsOfDay(door.session) - 10;
  door.port.QueueInput("\x1b[");
  InputStep step(door.session);
  (void)step.Next();
  EXPECT_EQ(door.session.state.lastActivity, SecondsOfDay(door.session));
}

TEST(InputStep, AnUnfinishedCursorKeyIsWaitedOnNoLongerThanItsSequenceMayTake) {
  TestDoor door;
  door.session.state.lastStatusSecond = SecondsOfDay(door.session);
  door.port.QueueInput("\x1b");
  InputStep step(door.session);
  EXPECT_EQ(Describe(step.Next()), "again");
  EXPECT_EQ(Describe(step.Next()), "nothing");
  step.Wait(SecondsOfDay(door.session), 0);
  EXPECT_EQ(door.clock.waitedMilliseconds(), kSequenceMilliseconds);
  EXPECT_EQ(Describe(step.Next()), "nothing");  // a lone ESC is no key
}

}  // namespace
}  // namespace portico
