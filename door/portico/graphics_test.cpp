// The caller's character set: the probe of the graphics detection, the setting, and a UTF-8
// caller's output and typing.
#include "door/portico/graphics.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "door/portico/display.h"
#include "door/portico/portico_testing.h"
#include "door/portico/readinput.h"
#include "door/portico/sessionstate.h"
#include "platform/clock_testing.h"
#include "platform/commport.h"
#include "platform/settings.h"

namespace portico {
namespace {

using testing::TestDoor;

using platform::CallerCharset;

const std::string kQuery = "\x1b[6n";
const std::string kProbe = std::string(kCharsetProbe) + std::string(kCharsetProbeErase);

TEST(CharsetProbe, TheColumnTheCursorMovedToTellsTheCharacterSet) {
  const struct {
    const char* answer;  // to the probe's query; nullptr = none
    bool utf8;
  } cases[] = {
      {"\x1b[12;2R", true},   // one column: the two bytes were one character
      {"\x1b[12;3R", false},  // two columns: two code page 437 characters
      {"x\x1b[25;2R", true},  // a key typed before the answer is no answer
      {"\x1b[12;1R", false},  // nowhere: no terminal we know
      {nullptr, false},
  };
  for (const auto& c : cases) {
    TestDoor door;
    door.session.state.ansiOn = false;
    door.clock.At(0.1, [&] { door.port.QueueInput("\x1b[12;1R"); });
    if (c.answer) door.clock.At(0.2, [&] { door.port.QueueInput(c.answer); });
    DetectGraphics(door.session);
    const std::string label = c.answer ? c.answer : "no answer";
    EXPECT_TRUE(door.session.state.ansiOn) << label;
    EXPECT_EQ(CallerOnUtf8(door.session), c.utf8) << label;
    EXPECT_EQ(door.port.TakeSent(), kQuery + kProbe) << label;
    // At most the one query's wait more: at once with an answer, two seconds without.
    if (c.answer) {
      EXPECT_LT(door.clock.waitedMilliseconds(), 400) << label;
    } else {
      EXPECT_NEAR(door.clock.waitedMilliseconds(), 100 + 1978, 60);
    }
    EXPECT_FALSE(door.port.DataWaiting()) << label;
    PutText(door.session, "\xC9\xCD", {.row = 5, .col = 5});
    EXPECT_EQ(
        door.port.TakeSent(),
        "\x1b[5;5f\x1b[1;37;40m" + std::string(c.utf8 ? "\u2554\u2550" : "\xC9\xCD") + "\x1b[0m")
        << label;
    EXPECT_EQ(door.session.state.cursorCol, 7) << label;  // columns count characters
  }
}

TEST(CharsetProbe, TheSettingDecidesWithoutAProbe) {
  for (const std::string setting : {"cp437", "utf8"}) {
    TestDoor door;
    door.session.machine.settings.callerCharset = setting;
    door.clock.At(0.1, [&] { door.port.QueueInput("\x1b[12;1R"); });
    DetectGraphics(door.session);
    EXPECT_TRUE(door.session.state.ansiOn);
    EXPECT_EQ(door.port.TakeSent(), kQuery);
    EXPECT_EQ(CallerOnUtf8(door.session), setting == "utf8");
  }
  // A terminal that answers nothing is not probed either.
  TestDoor silent;
  silent.session.state.ansiOn = false;
  DetectGraphics(silent.session);
  EXPECT_EQ(silent.port.TakeSent(), kQuery + kQuery);
  EXPECT_FALSE(CallerOnUtf8(silent.session));
}

TEST(CharsetProbe, SettingValues) {
  const struct {
    const char* text;
    std::optional<CharsetSetting> setting;
  } cases[] = {
      {"", CharsetSetting::kAuto},       {"auto", CharsetSetting::kAuto},
      {"cp437", CharsetSetting::kCp437}, {"CP437", CharsetSetting::kCp437},
      {"utf8", CharsetSetting::kUtf8},   {"UTF-8", CharsetSetting::kUtf8},
      {"latin1", std::nullopt},          {"utf8 ", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(CharsetSettingOf(c.text), c.setting) << c.text;
}

TEST(Utf8Caller, TypedCharactersOfTheCodePageArriveAsItsBytes) {
  const struct {
    CallerCharset charset;
    std::string typed;
    std::string input;
  } cases[] = {
      {CallerCharset::kUtf8, "caf\u00e9 \u00a3\u20ac5\r",
       "caf\x82 \x9c"
       "5"},  // no euro
      {CallerCharset::kCp437,
       "caf\x82 \x9c"
       "5\r",
       "caf 5"},  // as before: bytes above 127 ignored
      {CallerCharset::kCp437, "caf\u00e9\r", "caf"},
  };
  for (const auto& c : cases) {
    TestDoor door;
    SetCallerCharset(door.session, c.charset);
    door.port.QueueInput(c.typed);
    ReadInput(door.session, {.maxLen = 20,
                             .timeout = 180,
                             .echoFg = 14,
                             .echoBg = 1,
                             .row = 10,
                             .col = 5,
                             .echo = true});
    EXPECT_EQ(door.session.state.lastInput, c.input) << c.typed;
    if (c.charset == CallerCharset::kUtf8) {
      // Echoed as typed, one column for each character.
      const std::string sent = door.port.TakeSent();
      EXPECT_NE(sent.find("\x1b[10;8f\x1b[1;33;44m\u00e9\x1b[0m\x1b[10;9f"), std::string::npos)
          << sent;
    }
  }
}

TEST(Utf8Caller, CarrierLossThroughTheTranslationEndsTheSession) {
  TestDoor door;
  SetCallerCharset(door.session, CallerCharset::kUtf8);
  door.port.DropCarrier();
  EXPECT_TRUE(door.Ends([&] { PutText(door.session, "\xCD", {.row = 1, .col = 1}); }));
}

}  // namespace
}  // namespace portico
