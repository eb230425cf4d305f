#include "platform/terminalmirror.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/descriptor_testing.h"
#include "platform/localconsole.h"
#include "platform/pckeys.h"
#include "platform/terminal_testing.h"

namespace platform {
namespace {

using namespace platform::testing;

// The sysop's terminal as a pty: the test types on the master side and reads what is shown.
class MirrorOnPty : public ::testing::Test {
 protected:
  void Open(int rows, int cols) {
    ASSERT_TRUE(pty_.Open(rows, cols));
    mirror_ = CursesMirror::OpenOn(pty_.slave(), "xterm");
    ASSERT_NE(mirror_, nullptr);
    Drain();
  }
  void TearDown() override { mirror_.reset(); }
  std::string Drain() { return pty_.Drain(); }
  // Types the bytes and returns the key codes the mirror makes of them.
  std::vector<int> Type(const std::string& bytes) {
    pty_.Type(bytes, mirror_->PollFd());
    std::vector<int> codes;
    while (const auto code = mirror_->ReadKey()) codes.push_back(*code);
    return codes;
  }

  TerminalPty pty_;
  std::unique_ptr<CursesMirror> mirror_;
};

TEST_F(MirrorOnPty, LocalKeysBecomePcKeyCodes) {
  Open(25, 80);
  struct KeyCase {
    std::string bytes;
    std::vector<int> codes;
  };
  const std::vector<KeyCase> cases = {
      {"\x1bOP", {key::kF1}},
      {"\x1bOR", {key::kF3}},
      {"\x1b[15~", {key::kF5}},
      {"\x1b[18~", {key::kF7}},
      {"\x1b[21~", {key::kF10}},
      {"\x1bOA", {key::kUp}},
      {"\x1bOB", {key::kDown}},
      {"\x1bOH", {key::kHome}},
      {"\x1bOF", {key::kEnd}},
      {"\x1b[5~", {key::kPageUp}},
      {"\x1b[6~", {key::kPageDown}},
      {"\x1b[2~", {key::kInsert}},
      {"\x1b[3~", {key::kDelete}},
      {"\x1bx", {key::kAltX}},
      {"\x1bN", {key::kAltN}},
      {"\x1b", {key::kEscape}},
      {"a\r\x7f", {'a', key::kEnter, key::kBackspace}},
      {"\xc3\xa9", {0x82}},  // é is 0x82 in code page 437
  };
  for (const KeyCase& c : cases) EXPECT_EQ(Type(c.bytes), c.codes) << c.bytes.substr(1);
}

TEST_F(MirrorOnPty, ShowsCodePage437AsUnicodeAndSuspendsForAShell) {
  Open(25, 80);
  LocalConsole console;
  console.Write("\x1b[1;33;44m\xC9\xCD\xBB \x1b[0m\x82t\xE9");
  mirror_->Render(console.cells(), console.cursorRow(), console.cursorCol(), true);
  const std::string shown = Drain();
  EXPECT_NE(shown.find("\u2554\u2550\u2557"), std::string::npos) << shown;  // ╔═╗
  EXPECT_NE(shown.find("\u00e9t\u0398"), std::string::npos);                // étΘ
  EXPECT_NE(shown.find("\x1b[0;1m\x1b[33m\x1b[44m"), std::string::npos);    // bright as bold

  mirror_->Suspend();
  Drain();
  EXPECT_EQ(mirror_->ReadKey(), std::nullopt);
  mirror_->Resume();
  EXPECT_NE(Drain().find("\u2554"), std::string::npos);  // the screen is drawn again
}

TEST_F(MirrorOnPty, ASmallTerminalClipsTheScreen) {
  Open(20, 60);
  EXPECT_EQ(mirror_->visibleRows(), 20);
  EXPECT_EQ(mirror_->visibleCols(), 60);
  LocalConsole console;
  console.RestrictToCallerRows(false);
  console.Write("top left");
  console.MoveCursor(25, 70);
  console.Write("status");
  mirror_->Render(console.cells(), console.cursorRow(), console.cursorCol(), true);
  const std::string shown = Drain();
  EXPECT_NE(shown.find("top left"), std::string::npos);
  EXPECT_EQ(shown.find("status"), std::string::npos);
}

TEST_F(MirrorOnPty, AClosedTerminalStopsWakingTheWaits) {
  Open(25, 80);
  pty_.CloseMaster();
  EXPECT_EQ(mirror_->ReadKey(), std::nullopt);
  EXPECT_EQ(mirror_->PollFd(), -1);
  LocalConsole console;
  mirror_->Render(console.cells(), 1, 1, true);  // drawing to it is no failure either
}

TEST(OpenTerminalMirror, NoMirrorOnTheCallersLine) {
  EXPECT_EQ(OpenTerminalMirror(STDOUT_FILENO), nullptr);
  EXPECT_EQ(OpenTerminalMirror(STDIN_FILENO), nullptr);
}

}  // namespace
}  // namespace platform
