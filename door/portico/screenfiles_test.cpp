#include "door/portico/screenfiles.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "door/portico/graphics.h"
#include "door/portico/portico_testing.h"
#include "door/portico/readinput.h"
#include "door/portico/sessionstate.h"
#include "platform/cellbuffer.h"
#include "platform/clock_testing.h"
#include "platform/commport.h"
#include "platform/files_testing.h"
#include "platform/localconsole.h"
#include "platform/tempdir_testing.h"

namespace portico {
namespace {

using testing::TestDoor;

using platform::testing::WriteTestFile;

size_t Count(const std::string& text, const std::string& what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

std::string Numbered(int lines) {
  std::string text;
  for (int n = 1; n <= lines; ++n) text += "line " + std::to_string(n) + "\r\n";
  return text;
}

struct ScreenDoor : TestDoor {
  std::string Path(const std::string& name) const { return directory.path() + "/" + name; }
};

TEST(ShowTextFile, PagesEveryTwentyOneLines) {
  ScreenDoor door;
  WriteTestFile(door.Path("help.asc"), Numbered(50));
  door.clock.At(1, [&] { door.port.QueueInput("\r"); });
  door.clock.At(2, [&] { door.port.QueueInput("\r"); });
  ShowTextFile(door.session, "  HELP.ASC ", 0, 1);
  const std::string sent = door.port.sent();
  EXPECT_EQ(Count(sent, "to Exit"), 2u);
  EXPECT_LT(sent.find("line 21\0\r\n", 0, 10), sent.find("to Exit"));
  EXPECT_GT(sent.find("line 22"), sent.find("to Exit"));
  EXPECT_NE(sent.find(std::string("line 50\0\r\n", 10)), std::string::npos);
  EXPECT_EQ(door.Row(8).substr(0, 7), "line 50");  // the last page: lines 43 to 50
}

TEST(ShowTextFile, EAtThePromptSkipsTheRest) {
  ScreenDoor door;
  WriteTestFile(door.Path("help.asc"), Numbered(30));
  door.clock.At(1, [&] { door.port.QueueInput("E"); });
  ShowTextFile(door.session, "help.asc", 0, 0);
  EXPECT_EQ(door.port.sent().find("line 22"), std::string::npos);
}

TEST(ShowTextFile, CursorMovementFileGoesOutWhole) {
  ScreenDoor door;
  WriteTestFile(door.Path("menu.asc"), "\x1b[s" + Numbered(40));
  ShowTextFile(door.session, "menu.asc", 0, 1);
  const std::string sent = door.port.sent();
  EXPECT_EQ(Count(sent, "to Exit"), 0u);
  EXPECT_NE(sent.find("line 40\r\n" + std::string(1, '\0')), std::string::npos);
  EXPECT_EQ(door.session.state.cursorRow, 40);
}

TEST(ShowTextFile, MissingFile) {
  ScreenDoor door;
  ShowTextFile(door.session, "nothere.asc", 1, 1);
  EXPECT_NE(door.port.sent().find("File not found!\x1b[0m\a"), std::string::npos);
  EXPECT_GE(door.clock.waitedMilliseconds(), 1900);
}

struct ChunkPort : platform::TestCommPort {
  void Send(std::string_view bytes) override {
    sizes.push_back(bytes.size());
    TestCommPort::Send(bytes);
  }
  std::vector<size_t> sizes;
};

TEST(ShowAnsiFile, ChunksOf256AndTheStopKeys) {
  ScreenDoor door;
  std::string art(580, '\xdb');
  art += "\x1b[25;1HX";
  WriteTestFile(door.Path("open.ans"), art);
  ChunkPort port;
  port.Open({});
  door.session.UsePort(port);
  ShowAnsiFile(door.session, "open.ans");
  EXPECT_EQ(port.sizes, (std::vector<size_t>{256, 256, 76}));
  EXPECT_EQ(port.sent(), art);
  EXPECT_EQ(door.console.cells().At(25, 1).ch, 'X');  // the file reaches row 25

  for (const char* stop : {"q", "X", " "}) {
    port.TakeSent();
    port.QueueInput(stop);
    ShowAnsiFile(door.session, "open.ans");
    EXPECT_EQ(port.sent(), "") << stop;
  }
  door.console.QueueKey('k');
  ShowAnsiFile(door.session, "open.ans");
  EXPECT_EQ(port.sent(), "");
  EXPECT_FALSE(door.console.KeyWaiting());
}

// A port on which the caller types `keys` while the chunk `afterChunk` goes out.
struct TypingPort : platform::TestCommPort {
  void Send(std::string_view bytes) override {
    TestCommPort::Send(bytes);
    if (++chunks == afterChunk) QueueInput(keys);
  }
  int chunks = 0;
  int afterChunk = 1;
  std::string keys;
};

// Keys typed while an ANSI screen goes out are the caller's next answers: kept, in order, for
// the next input; only Q, X and a blank stop the screen (and are taken by it).
TEST(ShowAnsiFile, KeysTypedMeanwhileAreKeptForTheNextInput) {
  const struct {
    std::string typed;  // during the first chunk
    size_t chunksSent;  // of the three
    std::string kept;
    std::string leftOnTheLine;
  } cases[] = {
      {"b\r\r\r", 3, "b\r\r\r", ""},
      {"b\x1b[A", 3, "b\x1b[A", ""},  // a cursor key, whole
      {"bq", 1, "b", ""},             // the screen stops after the chunk going out
      {"x", 1, "", ""},
      {"b zz", 1, "b", "zz"},
      {std::string(200, 'a'), 3, std::string(80, 'a'), std::string(120, 'a')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    ScreenDoor door;
    WriteTestFile(door.Path("menu.ans"), std::string(700, '\xdb'));
    TypingPort port;
    port.Open({});
    port.keys = c.typed;
    door.session.UsePort(port);
    ShowAnsiFile(door.session, "menu.ans");
    EXPECT_EQ(port.chunks, static_cast<int>(c.chunksSent));
    EXPECT_EQ(door.session.state.keysAhead, c.kept);
    std::string line;
    while (const auto byte = port.ReadChar()) line.push_back(static_cast<char>(*byte));
    EXPECT_EQ(line, c.leftOnTheLine);
  }

  // The next inputs take them: a hot key, then an Enter at a pause, then the arrow word.
  ScreenDoor door;
  WriteTestFile(door.Path("menu.ans"), std::string(700, '\xdb'));
  TypingPort port;
  port.Open({});
  port.keys = "b\r\x1b[A";
  door.session.UsePort(port);
  ShowAnsiFile(door.session, "menu.ans");
  ReadInput(door.session, {.maxLen = 1, .autoReturn = true});
  EXPECT_EQ(door.session.state.lastInput, "b");
  ReadInput(door.session, {.maxLen = 80});
  EXPECT_EQ(door.session.state.lastInput, "");
  door.session.state.arrowKeyMode = true;
  ReadInput(door.session, {.maxLen = 1, .autoReturn = true});
  EXPECT_EQ(door.session.state.lastInput, "UP");
  EXPECT_TRUE(door.session.state.keysAhead.empty());
  // What the caller typed before a flush is gone with it.
  door.session.state.keysAhead = "zz";
  FlushInput(door.session, 1);
  EXPECT_TRUE(door.session.state.keysAhead.empty());
}

TEST(DetectGraphics, AnswerEndsTheWaitAtOnce) {
  ScreenDoor door;
  door.session.state.ansiOn = false;
  door.clock.At(0.5, [&] { door.port.QueueInput("\x1b[12;1R"); });
  door.clock.At(0.6, [&] { door.port.QueueInput("\x1b[12;3R"); });  // the character-set probe's
  DetectGraphics(door.session);
  EXPECT_TRUE(door.session.state.ansiOn);
  EXPECT_LT(door.clock.waitedMilliseconds(), 700);
  EXPECT_FALSE(door.port.DataWaiting());
  EXPECT_EQ(door.port.sent(),
            "\x1b[6n" + std::string(kCharsetProbe) + std::string(kCharsetProbeErase));
}

TEST(DetectGraphics, SilentTerminalStaysPlain) {
  ScreenDoor door;
  door.session.state.ansiOn = false;
  door.port.QueueInput("junk typed early");
  DetectGraphics(door.session);
  EXPECT_FALSE(door.session.state.ansiOn);
  EXPECT_EQ(door.port.sent(), "\x1b[6n\x1b[6n");
  EXPECT_NEAR(door.clock.waitedMilliseconds(), 2 * 1978, 60);

  ScreenDoor local;
  local.session.state.localMode = true;
  local.session.state.ansiOn = false;
  DetectGraphics(local.session);
  EXPECT_TRUE(local.session.state.ansiOn);
  EXPECT_EQ(local.port.sent(), "");
}

}  // namespace
}  // namespace portico
