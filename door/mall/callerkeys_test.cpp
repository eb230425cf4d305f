// Whole sessions driven the way a caller's terminal and the sysop drive them: the terminal's own
// cursor keys at the two menus, a sysop chat opened while a menu waits, the Enter typed after a
// field that filled up, and an idle caller.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "door/mall/mall_testing.h"
#include "door/mall/shop_testing.h"
#include "platform/pckeys.h"

namespace mall::testing {
namespace {

namespace key = platform::key;

class CallerKeysTest : public ::testing::Test {
 protected:
  CallerKeysTest() {
    mall.WriteDropFiles();
    mall.WriteScreenFiles();
    AddToyBarn(mall);
  }
  static int MainItem(const Snapshot& at) { return HighlightedItem(at.screen, 12, 6); }
  static int OrderItem(const Snapshot& at) { return HighlightedItem(at.screen, 9, 9); }
  MallDir mall;
};

TEST_F(CallerKeysTest, CursorKeysMoveTheMainMenuHighlightAndOpenNothing) {
  // Down (both forms the terminal sends), Up, Left and Right; then Enter on the highlighted item.
  for (const std::string down : {"\x1b[B", "\x1bOB"}) {
    const std::string up = down.substr(0, 2) + "A";
    DoorRun run(mall, {Enter(), Keys(down), Keys(down), Keys(up), Keys("\x1b[D"), Keys("\x1b[C"),
                       Enter(), Enter(), Keys("Q")});
    ASSERT_EQ(run.snapshots.size(), 9u) << down;
    EXPECT_EQ(MainItem(run.snapshots[1]), 1);
    EXPECT_EQ(MainItem(run.snapshots[2]), 2) << down;
    EXPECT_EQ(MainItem(run.snapshots[3]), 3) << down;
    EXPECT_EQ(MainItem(run.snapshots[4]), 2) << down;
    EXPECT_EQ(MainItem(run.snapshots[5]), 2) << down;  // left and right change nothing
    EXPECT_EQ(MainItem(run.snapshots[6]), 2) << down;
    // Nothing but the highlight moved: no listing was opened by a letter of the sequence.
    for (size_t i = 2; i <= 6; ++i)
      EXPECT_EQ(run.snapshots[i].sent.find("\x1b[2J"), std::string::npos) << down << i;
    // Enter runs item 2, the mall map.
    EXPECT_NE(run.snapshots[7].sent.find("Toy Barn"), std::string::npos) << down;
    EXPECT_NE(run.SentFrom(8).find("Thank you for using "), std::string::npos);
  }
}

TEST_F(CallerKeysTest, CursorKeysMoveTheOrderMenuHighlightDownAndUp) {
  for (const std::string prefix : {"\x1b[", "\x1bO"}) {
    DoorRun run(mall, IntoTheStore({Keys(prefix + "B"), Keys(prefix + "B"), Keys(prefix + "A"),
                                    Keys(prefix + "A"), Keys(prefix + "A"), Keys("9"), Keys("Q")}));
    ASSERT_EQ(run.snapshots.size(), kOrderMenuStep + 7) << prefix;
    const size_t menu = kOrderMenuStep;
    EXPECT_EQ(OrderItem(run.snapshots[menu]), 1);
    EXPECT_EQ(OrderItem(run.snapshots[menu + 1]), 2) << prefix;
    EXPECT_EQ(OrderItem(run.snapshots[menu + 2]), 3) << prefix;
    EXPECT_EQ(OrderItem(run.snapshots[menu + 3]), 2) << prefix;
    EXPECT_EQ(OrderItem(run.snapshots[menu + 4]), 1) << prefix;
    EXPECT_EQ(OrderItem(run.snapshots[menu + 5]), 9) << prefix;  // up from item 1 wraps
  }
}

TEST_F(CallerKeysTest, CursorKeysInATextFieldTypeNothing) {
  // The department field: Left, a Home key and a stray cursor report add nothing to the name.
  DoorRun run(mall, IntoTheStore(
                        {Keys("5"), Keys("bo\x1b[Dok\x1b[1~s\x1b[4;18R\r"), Keys("9"), Keys("Q")}));
  ASSERT_EQ(run.snapshots.size(), kOrderMenuStep + 4);
  EXPECT_NE(run.snapshots[kOrderMenuStep + 2].sent.find("Current Department: \x1b[0m" + Ansi(9, 0) +
                                                        "BOOKS"),
            std::string::npos);
}

TEST_F(CallerKeysTest, AnEscapeAloneIsAPlainEscapeAndABracketAfterItStillMoves) {
  // Escape, then "[" a second later: the "[" is the caller's own key, not part of a sequence.
  DoorRun run(mall, {Enter(), Keys("\x1b"), Step{"[", 1}, Keys("\x1bx"), Keys("Q")});
  ASSERT_EQ(run.snapshots.size(), 5u);
  EXPECT_EQ(MainItem(run.snapshots[2]), 1);
  EXPECT_EQ(MainItem(run.snapshots[3]), 6);
  EXPECT_EQ(MainItem(run.snapshots[4]), 6);
  EXPECT_NE(run.SentFrom(4).find("Thank you for using "), std::string::npos);
}

TEST_F(CallerKeysTest, ChatOpenedAtAMenuKeepsTheCallersCapitalsHPKM) {
  // Step 1: the sysop presses F10 at the main menu; the caller types a line; Escape ends the
  // chat; Enter after it; the menu goes on.
  RunOptions options;
  options.localKeysAtStep[1] = {key::kF10};
  options.localKeysAtStep[3] = {key::kEscape};
  DoorRun run(mall, {Enter(), Keys(""), Keys("Hi sysop HPKM\r"), Keys(""), Enter(), Keys("Q")},
              options);
  ASSERT_EQ(run.snapshots.size(), 6u);
  const std::string chat = run.snapshots[3].sent + run.snapshots[4].sent;
  std::string echoed;
  for (char ch : std::string("Hi sysop HPKM")) {
    const std::string echo = Ansi(10, 0) + std::string(1, ch) + "\x1b[0m";
    if (chat.find(echo) != std::string::npos) echoed += ch;
  }
  EXPECT_EQ(echoed, "Hi sysop HPKM");
  EXPECT_NE(run.snapshots[4].sent.find("Sysop CHAT ended at "), std::string::npos);
  // The menu key wait that the chat interrupted still reads arrow words afterwards.
  EXPECT_NE(run.SentFrom(5).find("Thank you for using "), std::string::npos);
}

// A store code of eight characters fills its field, which ends by itself; the Enter the caller
// types after it, as after every answer, is not an empty password. Typed in one burst with the
// password or after the password box has come, the login works; a code of fewer characters ends
// with its own Enter.
TEST_F(CallerKeysTest, TheEnterAfterAnEightCharacterStoreCodeIsNotThePassword) {
  mall.AddStore("SHOPCODE", MakeStore("Long Code Shop"), "Springfield, IL");
  const struct {
    const char* name;
    std::vector<Step> login;
  } cases[] = {
      {"in one burst", {Keys("SHOPCODE\rSECRET\r")}},
      {"the code and its Enter, then the password", {Keys("SHOPCODE\r"), Keys("SECRET\r")}},
      {"a shorter code", {Keys("SHOP1\r"), Keys("SECRET\r")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Step> steps{Enter(), Keys("S")};
    steps.insert(steps.end(), c.login.begin(), c.login.end());
    steps.insert(steps.end(), {Keys("9"), Keys("Q")});
    DoorRun run(mall, steps);
    ASSERT_TRUE(run.ended);
    EXPECT_FALSE(run.scriptUsedUp);
    EXPECT_EQ(Count(run.sent, "WRONG PASSWORD"), 0u);
    EXPECT_EQ(Count(run.sent, "Store Manager Menu"), 1u);
  }
}

TEST_F(CallerKeysTest, AnIdleCallerAtTheMainMenuIsLoggedOffAfter300Seconds) {
  // The menu's 180-second key wait gives up and waits again; the idle time runs on across it,
  // so the third silence of 101 seconds ends the session and the fourth is never reached.
  DoorRun run(mall, {Enter(), Idle(101), Idle(101), Idle(101), Idle(101)});
  EXPECT_EQ(run.snapshots.size(), 4u);
  EXPECT_NE(run.SentFrom(1).find("Keyboard timeout after 5.0 minutes . . ."), std::string::npos);
  EXPECT_NE(run.SentFrom(1).find("Thank you for using "), std::string::npos);
  EXPECT_FALSE(run.scriptUsedUp);
  EXPECT_EQ(run.exitCode, 0);

  // A caller who presses a key now and then (Enter alone, a cursor key) is not idle.
  DoorRun busy(
      mall, {Enter(), Idle(200), Keys("\x1b[B"), Idle(200), Keys("\x1b[A"), Idle(200), Keys("Q")});
  EXPECT_EQ(busy.SentFrom(0).find("Keyboard timeout"), std::string::npos);
  EXPECT_NE(busy.SentFrom(6).find("Thank you for using "), std::string::npos);
}

}  // namespace
}  // namespace mall::testing
