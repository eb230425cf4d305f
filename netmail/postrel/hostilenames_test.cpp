// Names and addresses that arrive from other BBSes carrying terminal control bytes, path parts and
// shell characters: postrel refuses them, writes nothing into the mall, and shows them on the
// sysop's terminal only as harmless characters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string_view>
#include <vector>

#include "malldata/fields.h"
#include "malldata/netfiles.h"
#include "netmail/postrel/postrel.h"
#include "netmail/postrel/postrel_testing.h"
#include "netmail/postrel/screen.h"
#include "platform/clock.h"
#include "platform/settings.h"
#include "platform/zipwriter.h"

namespace postrel {
namespace {

using namespace postrel::testing;
using platform::ArchiveEntry;
using platform::WriteArchive;

// The sysop's terminal: everything an AnsiScreen writes, in colour.
class CapturedScreen {
 public:
  CapturedScreen() : out_(open_memstream(&buffer_, &length_)), screen_(out_, true) {}
  ~CapturedScreen() {
    std::fclose(out_);
    std::free(buffer_);
  }
  Screen& screen() { return screen_; }
  // The output without the screen's own sequences (colours, the clear and cursor home).
  std::string Text() {
    std::fflush(out_);
    static const std::regex own("\x1b\\[[0-9;]*m|\x1b\\[2J|\x1b\\[H");
    return std::regex_replace(std::string(buffer_, length_), own, "");
  }

 private:
  char* buffer_ = nullptr;
  size_t length_ = 0;
  std::FILE* out_;
  AnsiScreen screen_;
};

struct HostileName {
  const char* what;
  std::vector<ArchiveEntry> archive;  // received as 77777777.ILL when not empty
  std::string orderFile;              // a received order file's name, when not empty
  std::string shown;                  // what the sysop's terminal shows of it
};

void PrintTo(const HostileName& c, std::ostream* os) { *os << c.what; }

class HostileNameTest : public ::testing::TestWithParam<HostileName> {
 protected:
  HostileNameTest()
      : bbs(folder.path(), kHere, {kNorth, kHere}), clock({1994, 3, 5, 21, 7, 33, 0}) {
    bbs.AddStore("SHOP1", kHere);
  }
  TempFolder folder;
  TestBbs bbs;
  platform::TestClock clock;
  platform::Settings settings;
};

TEST_P(HostileNameTest, IsRefusedWritesNothingAndReachesTheTerminalHarmless) {
  const HostileName& c = GetParam();
  if (!c.archive.empty()) {
    ASSERT_TRUE(WriteArchive(bbs.inbound + "/77777777.ILL", c.archive));
  }
  if (!c.orderFile.empty()) WriteFile(bbs.inbound + "/" + c.orderFile, "\x01order\r\n");
  const std::vector<std::string> mallBefore = FilesBelow(bbs.mall);
  const std::string store = ReadFile(bbs.MallFile("SHOP1.STR"));

  CapturedScreen terminal;
  RunOutcome outcome = RunPostrel(bbs.mall, clock, terminal.screen(), settings);
  EXPECT_EQ(outcome.exitStatus, 1);
  ASSERT_FALSE(outcome.errors.empty());

  const std::string shown = terminal.Text();
  EXPECT_NE(shown.find(c.shown), std::string::npos) << shown;
  for (const char ch : shown) {
    EXPECT_TRUE(ch == '\n' || !malldata::HoldsControlBytes(std::string_view(&ch, 1)))
        << "control byte " << int(ch) << " in " << shown;
  }
  // Nothing new in the mall but the run's lock and the quarantined archive.
  for (const std::string& file : FilesBelow(bbs.mall)) {
    const bool before = std::find(mallBefore.begin(), mallBefore.end(), file) != mallBefore.end();
    EXPECT_TRUE(before || file == "POSTREL.LCK" || file.rfind("QUARANTN/", 0) == 0) << file;
  }
  EXPECT_EQ(ReadFile(bbs.MallFile("SHOP1.STR")), store);
  EXPECT_FALSE(Exists(folder.path() + "/x.STR"));
}

const std::string kNorthSeenBy = malldata::SeenByText(kNorth);

INSTANTIATE_TEST_SUITE_P(
    Names, HostileNameTest,
    ::testing::Values(
        HostileName{
            "SenderAddressWithAClearScreen",
            {{"SEENBY.DAT", "", "1\x1b[2J\r\n374\r\n16\r\n0\r\n"}, {"SHOP1.STR", "", "taken over"}},
            "",
            "its sender 1.[2J:374/16.0 is not in the node list"},
        HostileName{"EntryNameWithATitleSequence",
                    {{"SEENBY.DAT", "", kNorthSeenBy}, {"S\x1b]0;owned\a.STR", "", "e"}},
                    "",
                    "the entry \"S.]0;owned..STR\" is not a mall file"},
        HostileName{"EntryNameClimbingOut",
                    {{"SEENBY.DAT", "", kNorthSeenBy}, {"../x.STR", "", "escaped"}},
                    "",
                    "the entry \"../x.STR\" is not a mall file"},
        HostileName{"EntryNameWithShellCharacters",
                    {{"SEENBY.DAT", "", kNorthSeenBy}, {"a;rm -rf *.STR", "", "e"}},
                    "",
                    "the entry \"a;rm -rf *.STR\" is not a mall file"},
        HostileName{"OrderFileNameWithACursorQuery", {}, "EV\x1b[6n.ORD", "EV.[6n.ORD"},
        HostileName{"OrderFileNameWithABellAndBlanks", {}, "A B\a C.ORD", "A B. C.ORD"}),
    [](const ::testing::TestParamInfo<HostileName>& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace postrel
