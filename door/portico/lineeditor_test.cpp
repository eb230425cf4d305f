#include "door/portico/lineeditor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "door/portico/graphics.h"
#include "door/portico/portico_testing.h"
#include "door/portico/sessionstate.h"
#include "platform/callercharset.h"
#include "platform/commport.h"

namespace portico {
namespace {

using testing::TestDoor;

// A key of the caller's line, or of the local keyboard.
struct Key {
  int code;
  bool fromCaller = true;
};

std::vector<Key> CallerTypes(std::string_view text) {
  std::vector<Key> keys;
  for (char ch : text) keys.push_back({static_cast<unsigned char>(ch)});
  return keys;
}

TEST(LineEditor, KeysMakeTheTextAndTheKeyThatEndsTheField) {
  struct Case {
    const char* what;
    InputField field;
    std::vector<Key> keys;
    std::string text;  // the field's text once its wrapped lines are joined
    int endedAt;       // the key that ended the field; -1 when none did
    bool utf8Caller = false;
    int typingCol = 10;
  };
  const Case cases[] = {
      {"Enter ends a line", {.echo = true}, CallerTypes("ab\rc"), "ab", 2},
      {"a full field takes no more", {.maxLen = 2}, CallerTypes("abc\r"), "ab", 3},
      {"a field ending at its length ends on its last character",
       {.maxLen = 2, .autoReturn = true},
       CallerTypes("abc"),
       "ab",
       1},
      {"backspace and the Linux terminals' delete take a character back",
       {.echo = true},
       CallerTypes("ab\bc\x7f"
                   "d\r"),
       "ad",
       6},
      {"backspace on an empty line changes nothing", {}, CallerTypes("\b\bx\r"), "x", 3},
      {"control bytes are no typing", {}, CallerTypes("\x01\x1b\tx\r"), "x", 4},
      {"the local keyboard types no bytes above 127",
       {},
       {{'x', false}, {0x82, false}, {13, false}},
       "x",
       2},
      {"a UTF-8 caller's code page bytes are typed",
       {},
       CallerTypes("\x82t\xe9\r"),
       "\x82t\xe9",
       3,
       true},
      {"a code page 437 caller's bytes above 127 are not", {}, CallerTypes("\x82t\r"), "t", 2},
      {"a line that reaches the edge goes on in the next row with its last word",
       {.echo = true},
       CallerTypes("ab cdefg\r"),
       "ab cdefg",
       8,
       false,
       75},
      {"backspace in the new row takes the wrapped line back",
       {.echo = true},
       CallerTypes("ab cdefg\b\b\b\b\bx\r"),
       "ab x",
       14,
       false,
       75},
  };
  for (const Case& c : cases) {
    TestDoor door;
    if (c.utf8Caller) SetCallerCharset(door.session, platform::CallerCharset::kUtf8);
    door.session.state.cursorRow = 5;
    door.session.state.cursorCol = static_cast<int16_t>(c.typingCol);
    LineEditor editor(door.session, c.field);
    int endedAt = -1;
    for (size_t i = 0; i < c.keys.size() && endedAt < 0; ++i) {
      if (editor.Key(c.keys[i].code, c.keys[i].fromCaller)) endedAt = static_cast<int>(i);
    }
    editor.JoinWrappedLines();
    EXPECT_EQ(door.session.state.lastInput, c.text) << c.what;
    EXPECT_EQ(endedAt, c.endedAt) << c.what;
  }
}

TEST(LineEditor, AFullFieldRingsTheCallersBellAndEchoesNothing) {
  TestDoor door;
  LineEditor editor(door.session, {.maxLen = 1, .echo = true});
  EXPECT_FALSE(editor.Key('a', true));
  door.port.TakeSent();
  EXPECT_FALSE(editor.Key('b', true));
  const std::string sent = door.port.TakeSent();
  EXPECT_NE(sent.find('\a'), std::string::npos) << sent;
  EXPECT_EQ(sent.find('b'), std::string::npos) << sent;
  EXPECT_EQ(door.session.state.lastInput, "a");
}

TEST(LineEditor, TheWrappedWordMovesToTheNextRowAndBackspaceBringsTheLineBack) {
  TestDoor door;
  door.session.state.cursorRow = 5;
  door.session.state.cursorCol = 75;
  LineEditor editor(door.session, {.echo = true});
  for (char ch : std::string("ab cdefg")) editor.Key(ch, true);
  EXPECT_EQ(door.Row(5).substr(74, 6), "ab    ");
  EXPECT_EQ(door.Row(6).substr(0, 6), "cdefg ");
  EXPECT_EQ(door.session.state.cursorRow, 6);
  EXPECT_EQ(door.session.state.cursorCol, 6);
  EXPECT_EQ(door.session.state.lastInput, "cdefg");  // the line being typed
  for (int i = 0; i < 5; ++i) editor.Key(8, true);
  EXPECT_EQ(door.session.state.lastInput, "ab ");
  EXPECT_EQ(door.session.state.cursorRow, 5);
  EXPECT_EQ(door.session.state.cursorCol, 78);  // after the line, where typing goes on
}

TEST(LineEditor, AFieldThatFillsUpNotesWhenSoAnEnterRightAfterIsPassedOver) {
  struct Case {
    InputField field;
    bool noted;
  };
  const Case cases[] = {
      {{.maxLen = 3, .autoReturn = true}, true},
      {{.maxLen = 1, .autoReturn = true}, false},  // a hot key: the Enter is the next answer's
      {{.maxLen = 3}, false},                      // ended by Enter, not by its length
  };
  for (const Case& c : cases) {
    TestDoor door;
    LineEditor editor(door.session, c.field);
    for (char ch : std::string("abc\r")) {
      if (editor.Key(ch, true)) break;
    }
    EXPECT_EQ(door.session.state.fullFieldEndedMs >= 0, c.noted) << c.field.maxLen;
  }
}

}  // namespace
}  // namespace portico
