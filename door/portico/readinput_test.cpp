#include "door/portico/readinput.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "door/portico/callerrecord.h"
#include "door/portico/display.h"
#include "door/portico/portico.h"
#include "door/portico/portico_testing.h"
#include "door/portico/sessionstate.h"
#include "platform/cellbuffer.h"
#include "platform/clock.h"
#include "platform/clock_testing.h"
#include "platform/commport.h"
#include "platform/localconsole.h"
#include "platform/pckeys.h"
#include "platform/sessionsignals.h"

namespace portico {
namespace {

using testing::TestDoor;

namespace key = platform::key;

// A menu hot key and a chat-style line, as the door calls them.
void HotKey(TestDoor& door) {
  ReadInput(door.session, {.maxLen = 1, .timeout = 180, .autoReturn = true, .row = 10, .col = 5});
}
void Line(TestDoor& door) {
  ReadInput(door.session, {.echoFg = 10, .promptFg = 11, .row = 5, .col = 1, .echo = true});
}
// `field` at row 22, yellow on blue after a cyan prompt, as the mall's order screens ask.
InputField AtRow22(InputField field) {
  field.echoFg = 14;
  field.echoBg = 1;
  field.promptFg = 3;
  field.row = 22;
  field.col = 2;
  return field;
}

// With maxLen 1 and autoReturn set, the y brings the length to 1 and leaves the loop before
// another byte is read.
TEST(ReadInput, AutoReturnEndsAfterOneKey) {
  TestDoor door;
  door.port.QueueInput("yz");
  HotKey(door);
  EXPECT_EQ(door.session.state.lastInput, "y");
  EXPECT_TRUE(door.port.DataWaiting());         // the z is left for the next input
  EXPECT_EQ(door.session.state.cursorRow, 11);  // the line feed after the input
}

TEST(ReadInput, FullFieldRefusesWithTheBell) {
  TestDoor door;
  door.port.QueueInput("ab\r");
  ReadInput(door.session, AtRow22({.maxLen = 1, .timeout = 180, .echo = true}));
  EXPECT_EQ(door.session.state.lastInput, "a");
  const std::string sent = door.port.TakeSent();
  const std::string echo = "\x1b[22;2f\x1b[1;33;44ma\x1b[0m";
  const std::string bell = "\x1b[22;3f\x1b[1;37;40m\x1b[0m\a";
  ASSERT_NE(sent.find(echo), std::string::npos) << sent;
  EXPECT_EQ(sent.find(bell), sent.find(echo) + echo.size());
  EXPECT_EQ(door.Row(22).substr(1, 2), "a ");
}

TEST(ReadInput, EchoOffAndControlCharactersIgnored) {
  TestDoor door;
  door.port.QueueInput(
      std::string("se\x01\xe9"
                  "cret\r",
                  9));
  ReadInput(door.session, AtRow22({.maxLen = 20}));
  EXPECT_EQ(door.session.state.lastInput, "secret");
  EXPECT_EQ(door.port.TakeSent().find("secret"), std::string::npos);
}

// The codes of H, P, K and M (72, 80, 75, 77) are the ones ArrowWord knows, so in arrow mode the
// caller's capital letter becomes a word. The sysop's cursor key takes another path, through
// SysopKey, and must give the same word. With arrow mode off the letter is plain typing again.
TEST(ReadInput, ArrowWordsFromTheCallerAndTheSysop) {
  struct Case {
    char letter;
    int localKey;
    const char* word;
  };
  for (const Case& c : {Case{'H', key::kUp, "UP"}, Case{'P', key::kDown, "DOWN"},
                        Case{'K', key::kLeft, "LEFT"}, Case{'M', key::kRight, "RIGHT"}}) {
    TestDoor door;
    door.session.state.arrowKeyMode = true;
    door.port.QueueInput(std::string(1, c.letter));
    HotKey(door);
    EXPECT_EQ(door.session.state.lastInput, c.word);
    door.console.QueueKey(c.localKey);
    HotKey(door);
    EXPECT_EQ(door.session.state.lastInput, c.word);
    door.session.state.arrowKeyMode = false;
    door.port.QueueInput(std::string(1, c.letter));
    HotKey(door);
    EXPECT_EQ(door.session.state.lastInput, std::string(1, c.letter));
  }
}

// The first 76 characters fill columns 1 to 76, and a, b and c take the cursor to column 80, which
// triggers the wrap. "abc" is blanked from column 77 (80 - 3) and echoed on row 6, where the d
// follows it. The fourth backspace empties row 6 and brings the first line back, with the cursor
// at column 1 + 76 = 77.
TEST(ReadInput, WrapsAtTheEdgeAndBackspaceBringsTheLineBack) {
  TestDoor door;
  const std::string first = std::string(75, 'x') + " ";
  door.port.QueueInput(first + "abcd");
  door.clock.At(1, [&] { door.port.QueueInput("\b\b\b\b"); });
  door.clock.At(2, [&] { door.port.QueueInput("Z\r"); });
  // The checks at 0.5 and 1.5 seconds fall between the bursts of typing, when the read has used up
  // its input and is waiting.
  door.clock.At(0.5, [&] {
    // The word moved to the next row, its old place blanked.
    EXPECT_EQ(door.Row(5).substr(0, 80), first + "    ");
    EXPECT_EQ(door.Row(6).substr(0, 4), "abcd");
    EXPECT_EQ(door.session.state.lastInput, "abcd");
    EXPECT_EQ(door.session.state.cursorRow, 6);
  });
  door.clock.At(1.5, [&] {
    EXPECT_EQ(door.Row(6).substr(0, 4), "    ");
    EXPECT_EQ(door.session.state.lastInput, first);
    EXPECT_EQ(door.session.state.cursorRow, 5);
    EXPECT_EQ(door.session.state.cursorCol, 77);
  });
  Line(door);
  EXPECT_EQ(door.session.state.lastInput, first + "Z");
  EXPECT_EQ(door.console.cells().At(5, 77).ch, 'Z');
}

// "lorem " ends at column 77, so the p of "ipsum" moves the cursor to column 80 and "ip" goes to
// the next row. The blank stays with the wrapped line, so joining the pieces gives the typed text
// back without adding anything.
TEST(ReadInput, WrappedLinesAreJoinedAtEnter) {
  TestDoor door;
  const std::string words = std::string(70, 'w') + " lorem ipsum dolor sit amet";
  door.port.QueueInput(words + "\r");
  Line(door);
  EXPECT_EQ(door.session.state.lastInput, words);
  EXPECT_EQ(door.Row(5).substr(0, 77), std::string(70, 'w') + " lorem ");
  EXPECT_EQ(door.Row(6).substr(0, 15), "ipsum dolor sit");
  // A line without a blank is not wrapped: the rest lands on column 80.
  TestDoor solid;
  solid.port.QueueInput(std::string(85, 'q') + "\r");
  Line(solid);
  EXPECT_EQ(solid.session.state.lastInput, std::string(85, 'q'));
  EXPECT_EQ(solid.Row(6).substr(0, 5), "     ");
}

TEST(ReadInput, LocalBackspaceAndDeleteFromLinuxTerminals) {
  TestDoor door;
  // Split for the same reason as any hex escape before a hex digit: the d would become part of
  // \x7f. The caller's delete removes the c, leaving "abd"; the sysop's backspace then removes the
  // d before the e is added.
  door.port.QueueInput(
      "abc\x7f"
      "d");
  door.clock.At(1, [&] {
    door.console.QueueKey(key::kBackspace);
    door.console.QueueKey('e');
    door.console.QueueKey(key::kEnter);
  });
  Line(door);
  EXPECT_EQ(door.session.state.lastInput, "abe");
}

// The first pass takes the a and leaves the console unread, which sets sysopsTurn. The second pass
// skips the port and serves the X, so it lands after one letter and not after the whole burst.
TEST(ReadInput, SysopKeysAreServedWhileTheCallerKeepsTyping) {
  TestDoor door;
  door.port.QueueInput("abcdef\r");
  door.console.QueueKey('X');
  Line(door);
  EXPECT_EQ(door.session.state.lastInput, "aXbcdef");
  EXPECT_FALSE(door.console.KeyWaiting());
}

TEST(ReadInput, TimeoutGivesMinusOneAfter181Seconds) {
  // Also when the prompt was shown shortly before midnight.
  for (const platform::DateTime start : {platform::DateTime{1994, 3, 14, 21, 0, 0, 0},
                                         platform::DateTime{1994, 3, 14, 23, 58, 30, 0}}) {
    TestDoor door(start);
    door.port.QueueInput("abc");  // typed, never finished with Enter
    ReadInput(door.session, AtRow22({.maxLen = 10, .timeout = 180, .echo = true}));
    EXPECT_EQ(door.session.state.lastInput, "-1");
    EXPECT_GE(door.clock.waitedMilliseconds(), 181000);
    EXPECT_LT(door.clock.waitedMilliseconds(), 182000);
    // Every wait lasted until the next whole second: no spinning.
    EXPECT_LE(door.clock.waits(), 183);
    EXPECT_EQ(door.session.state.cursorRow, 22);  // no line feed after a timeout
  }
}

// Line has no timeout of its own, so CheckLimits is what ends this read. The key at 200 seconds
// restarts the idle time, which first exceeds 300 at second 501.
TEST(ReadInput, KeyboardTimeoutAfter300Seconds) {
  TestDoor door;
  door.clock.At(200, [&] { door.port.QueueInput("a"); });  // activity moves the limit
  EXPECT_TRUE(door.Ends([&] { Line(door); }));
  const int64_t waited = door.clock.waitedMilliseconds();
  EXPECT_GT(waited, 500000);
  EXPECT_LT(waited, 506000);  // 301 idle seconds after the key, then 3 seconds of notice
  const std::string sent = door.port.sent();
  EXPECT_NE(sent.find("Keyboard timeout after 5.0 minutes . . .\x1b[0m\a"), std::string::npos);
  EXPECT_NE(sent.find("Thank you for using"), std::string::npos);
  EXPECT_EQ(door.exitCode, 0);
}

TEST(ReadInput, MidnightMakesIdleNegativeAndDoesNotTimeOut) {
  TestDoor door({1994, 3, 14, 23, 58, 0, 0});
  // Second 420 is 300 seconds past midnight, still inside the limit because the idle time was
  // restarted there. Without that restart the negative idle time would also pass this test; the
  // next one tells the two apart.
  door.clock.At(420, [&] { door.port.QueueInput("ok\r"); });
  EXPECT_FALSE(door.Ends([&] { Line(door); }));
  EXPECT_EQ(door.session.state.lastInput, "ok");
  DrawStatusLine(door.session);
  // 420 seconds make 7 minutes although the clock went back to zero on the way.
  EXPECT_EQ(door.session.state.elapsedMinutes, 7);
  EXPECT_EQ(door.session.state.timeLeft, 53);
}

// The idle clock starts again at midnight: an idle caller is logged off 300 seconds after it,
// not never.
TEST(ReadInput, AnIdleCallerFromBeforeMidnightIsLoggedOffAfterIt) {
  TestDoor door({1994, 3, 14, 23, 58, 0, 0});
  EXPECT_TRUE(door.Ends([&] { Line(door); }));
  const int64_t waited = door.clock.waitedMilliseconds();
  EXPECT_GT(waited, (120 + 300) * 1000);
  // At midnight lastActivity becomes 0, which CheckLimits treats as not set, so the next pass sets
  // it to 1. The idle time then exceeds 300 at second 302 of the new day.
  EXPECT_LT(waited, (120 + 302 + 3) * 1000);  // then 3 seconds of notice
  EXPECT_NE(door.port.sent().find("Keyboard timeout after 5.0 minutes"), std::string::npos);
}

// Every key of the caller's is activity, Enter and cursor keys included; a wait that starts
// is not. Each menu key wait here gives up after 180 seconds; the key comes 200 seconds in.
TEST(ReadInput, IdleTimeRunsAcrossWaitsFromTheCallersLastKey) {
  struct Case {
    const char* keys;  // typed 200 seconds in, in the second wait
    bool loggedOff;    // before the third wait is 200 seconds old
  };
  // The first wait gives up at 181 seconds and the second begins. With no key, the idle time
  // passes 300 during that second wait, and the session ends at about 304 seconds with the notice.
  // A key at 200 ends the second wait, and the third gives up at 381, only 181 seconds idle.
  for (const Case& c :
       {Case{"", true}, Case{"\r", false}, Case{"\x1b[A", false}, Case{"x", false}}) {
    TestDoor door;
    door.session.state.arrowKeyMode = true;  // a menu's key wait: a cursor key ends it too
    door.clock.At(200, [&] { door.port.QueueInput(c.keys); });
    const bool ended = door.Ends([&] {
      for (int wait = 0; wait < 3; ++wait) HotKey(door);
    });
    EXPECT_EQ(ended, c.loggedOff) << c.keys;
    if (!c.loggedOff) continue;
    EXPECT_LT(door.clock.waitedMilliseconds(), 306000) << c.keys;
  }
}

// An idle caller costs the door a wake-up only when one of its rules is due: the status line's
// half minutes and the field's time limit (from 21:00:00, the ticks at :30, 1:00 and 1:30, the
// limit at 1:41), with nothing typed in between.
TEST(ReadInput, AnIdleWaitSleepsUntilTheNextRuleIsDue) {
  TestDoor door;
  const int before = door.clock.waits();
  ReadInput(door.session, {.maxLen = 1, .timeout = 100, .autoReturn = true});
  EXPECT_EQ(door.session.state.lastInput, "-1");
  EXPECT_EQ(door.clock.waits() - before, 4);
  EXPECT_EQ(door.clock.longestWait(), 30000);
  EXPECT_EQ(platform::SecondsOfDay(door.clock.Now()), 21 * 3600 + 101);
}

// Without a field limit the inactivity limit is the other deadline: with a limit of 290 seconds
// the caller is logged off 291 seconds in, after the status line's ticks only.
TEST(ReadInput, TheInactivityLimitIsADeadlineOfItsOwn) {
  TestDoor door;
  door.session.state.keyboardTimeout = 290;
  const int before = door.clock.waits();
  EXPECT_TRUE(door.Ends([&] { Line(door); }));
  // Nine ticks (0:30 ... 4:30), the limit at 4:51, then the notice's three seconds.
  EXPECT_EQ(door.clock.waits() - before, 9 + 1 + 1);
  EXPECT_NE(door.port.sent().find("Keyboard timeout after 4.83 minutes"), std::string::npos);
}

// CheckLimits ends the session once timeLeft is 1 or less, so 3 minutes allowed give 2 minutes of
// use. DrawStatusLine brings timeLeft up to date, here before the read and then every 30 seconds
// within it. It runs after CheckLimits in a pass, so the expiry is seen one pass later, which
// explains the extra second.
TEST(ReadInput, TimeExpiryEndsTheSession) {
  TestDoor door;
  door.session.caller.timeAllowed = 3;
  DrawStatusLine(door.session);
  EXPECT_TRUE(door.Ends([&] { Line(door); }));
  EXPECT_NE(door.port.sent().find("Sorry, but your time has expired!"), std::string::npos);
  EXPECT_LE(door.clock.waitedMilliseconds(), 121000);
}

// CarrierLost ends the session with 'N', and the farewell that follows a keyboard timeout is
// absent.
TEST(ReadInput, CarrierLossEndsWithoutFarewell) {
  TestDoor door;
  door.clock.At(10, [&] { door.port.DropCarrier(); });
  EXPECT_TRUE(door.Ends([&] { Line(door); }));
  EXPECT_EQ(door.Row(10).substr(19, 29), "Carrier lost ... Loading The ");
  EXPECT_EQ(door.port.sent().find("Thank you"), std::string::npos);
  EXPECT_FALSE(door.port.isOpen());
  EXPECT_LE(door.clock.waitedMilliseconds(), 11000);
}

// SIGTERM or SIGINT ends a session as carrier loss does, a local one (no line to lose) too.
TEST(ReadInput, ASessionEndSignalEndsTheSessionAsCarrierLoss) {
  platform::CatchSessionEndSignals();
  for (const bool local : {false, true}) {
    SCOPED_TRACE(local ? "local" : "remote");
    TestDoor door;
    door.session.state.localMode = local;
    door.clock.At(10, [] { raise(SIGTERM); });
    EXPECT_TRUE(door.Ends([&] { Line(door); }));
    EXPECT_EQ(door.Row(10).substr(19, 29), "Carrier lost ... Loading The ");
    EXPECT_EQ(door.port.sent().find("Thank you"), std::string::npos);
    EXPECT_LE(door.clock.waitedMilliseconds(), 11000);
    platform::ClearSessionEndSignal();
  }
  for (const int signal : {SIGHUP, SIGTERM, SIGINT}) std::signal(signal, SIG_DFL);
}

// A text field that ends itself when full: the Enter its caller types with it out of habit is
// not the next field's answer; an Enter typed later, after another key, or after a one-key field
// (a hot key, where an Enter answers the next prompt) is.
TEST(ReadInput, AnEnterRightAfterAFieldThatEndedByLengthIsPassedOver) {
  const struct {
    const char* name;
    int firstLength;    // of the field that is filled
    std::string typed;  // into it, at once
    int laterMs;        // when the next field's keys come, after the first field ended
    std::string later;
    std::string answer;  // of the next field (maxLen 8, Enter ends it)
  } cases[] = {
      {"store code then Enter", 8, "SHOPCODE\rsecret\r", 0, "", "secret"},
      {"Enter as soon as it ended", 8, "SHOPCODE", 300, "\rsecret\r", "secret"},
      {"Enter a while later", 8, "SHOPCODE", 3000, "\r", ""},
      {"another key first", 8, "SHOPCODEx\r", 0, "", "x"},
      {"a hot key, then Enter", 1, "y\r", 0, "", ""},
      {"a field ended by Enter", 8, "SHOP\r\r", 0, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestDoor door;
    door.port.QueueInput(c.typed);
    ReadInput(door.session, {.maxLen = c.firstLength, .autoReturn = true, .echo = true});
    door.clock.inner().AdvanceMilliseconds(c.laterMs);
    door.port.QueueInput(c.later);
    ReadInput(door.session, {.maxLen = 8, .autoReturn = true});
    EXPECT_EQ(door.session.state.lastInput, c.answer);
  }
  // The sysop typing in a local session has the same habit.
  TestDoor door;
  door.session.state.localMode = true;
  for (const char ch : std::string("SHOPCODE\rsecret\r")) door.console.QueueKey(ch);
  ReadInput(door.session, {.maxLen = 8, .autoReturn = true});
  ReadInput(door.session, {.maxLen = 8, .autoReturn = true});
  EXPECT_EQ(door.session.state.lastInput, "secret");
}

// Before the session has started there is nothing to end: the door turns local, closes the port,
// and the read returns at once without an Enter.
TEST(ReadInput, CarrierLossBeforeTheStartGoesLocal) {
  TestDoor door;
  door.session.state.started = false;
  door.port.DropCarrier();
  EXPECT_FALSE(door.Ends([&] { Line(door); }));
  EXPECT_TRUE(door.session.state.carrierLostFlag);
  EXPECT_TRUE(door.session.state.localMode);
  EXPECT_FALSE(door.port.isOpen());
}

TEST(ReadInput, MaskedEchoHidesTheFieldLocallyOnly) {
  TestDoor door;
  door.port.QueueInput("4111\r");
  ReadInput(door.session, {.maxLen = 20,
                           .timeout = 180,
                           .echoFg = 14,
                           .echoBg = 1,
                           .promptFg = 3,
                           .row = 22,
                           .col = 2,
                           .echo = true,
                           .localEcho = LocalEcho::kMasked});
  EXPECT_EQ(door.session.state.lastInput, "4111");
  EXPECT_EQ(door.Row(22).substr(1, 5), "**** ");
  EXPECT_EQ(door.console.cells().At(22, 2).attr, platform::MakeAttr(14, 1));
  // Each key is echoed by itself, so the caller gets the real digits one at a time, each with its
  // own cursor position and colour.
  const std::string sent = door.port.sent();
  EXPECT_NE(sent.find("\x1b[22;2f\x1b[1;33;44m4\x1b[0m\x1b[22;3f\x1b[1;33;44m1"),
            std::string::npos);
}

// In this mode the star is dropped before it reaches the key decoder, so it is neither stored nor
// counted as activity.
TEST(ReadInput, FossilStarIsNothing) {
  TestDoor door;
  door.session.state.fossilMode = true;
  door.port.QueueInput("a*b\r");
  Line(door);
  EXPECT_EQ(door.session.state.lastInput, "ab");
}

TEST(PressEnter, PromptsAndWaitsForEnterOnly) {
  TestDoor door;
  door.session.state.cursorRow = 7;
  door.session.state.cursorCol = 12;
  door.port.QueueInput("xyz\r");
  PressEnter(door.session);
  const std::string sent = door.port.TakeSent();
  // Column 26 fits 27 visible characters centred in 80 columns, with the markup marks not counted.
  EXPECT_NE(sent.find("\x1b[23;26f\x1b[1;31;40m Press (\x1b[0m\x1b[1;37;40m\x1b[5;37;40mENTER"),
            std::string::npos);
  EXPECT_EQ(sent.find("xyz"), std::string::npos);
  EXPECT_EQ(door.Row(23), std::string(80, ' '));
  // The prompt borrows row 23, so the cursor must return to where the door was writing.
  EXPECT_EQ(door.session.state.cursorRow, 7);
  EXPECT_EQ(door.session.state.cursorCol, 12);

  TestDoor plain;
  plain.session.state.ansiOn = false;
  plain.session.state.cursorRow = 5;
  plain.port.QueueInput("e");
  PressEnterOrExit(plain.session);
  EXPECT_EQ(plain.session.state.lastInput, "e");
  // The whole output is compared: no colour or cursor sequences without ANSI, no echo of the e,
  // and no second line feed after the input.
  EXPECT_EQ(plain.port.TakeSent(),
            "\r\n" + std::string(20, ' ') + "Press (ENTER) to Continue or (E) to Exit\r\n");
}

// 1 empties the caller's side, 2 the sysop's and 0 both. The untouched side is checked as well, so
// its input is queued again between calls.
TEST(FlushInput, DropsEitherSide) {
  TestDoor door;
  door.port.QueueInput("abc");
  door.console.QueueKey('x');
  FlushInput(door.session, 1);
  EXPECT_FALSE(door.port.DataWaiting());
  EXPECT_TRUE(door.console.KeyWaiting());
  door.port.QueueInput("abc");
  FlushInput(door.session, 2);
  EXPECT_TRUE(door.port.DataWaiting());
  EXPECT_FALSE(door.console.KeyWaiting());
  door.console.QueueKey('x');
  FlushInput(door.session, 0);
  EXPECT_FALSE(door.port.DataWaiting());
  EXPECT_FALSE(door.console.KeyWaiting());
}

// Ten seconds are 180 ticks, and at the PC timer's 18.2 ticks a second that is 9890 milliseconds,
// spent in a single wait.
TEST(Delay, WaitsEighteenTicksASecond) {
  TestDoor door;
  Delay(door.session, 10);
  EXPECT_EQ(door.clock.waitedMilliseconds(), 9890);
  EXPECT_EQ(door.clock.waits(), 1);
}

}  // namespace
}  // namespace portico
