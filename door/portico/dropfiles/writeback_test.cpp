#include "door/portico/dropfiles/dropfile.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "door/portico/callerrecord.h"
#include "door/portico/dropfiles/callinfo.h"
#include "door/portico/dropfiles/dropfiles_testing.h"
#include "door/portico/dropfiles/dropfixtures.h"
#include "door/portico/dropfiles/pcboard.h"
#include "door/portico/dropfiles/userssys.h"
#include "door/portico/sessionstate.h"
#include "platform/clock.h"
#include "platform/status.h"

namespace portico {
namespace {

using testing::BbsDirectory;
using testing::WithLines;

const platform::DateTime kNow{1994, 1, 31, 21, 30, 0, 0};

// What the session changed by the time it ends: the time figures as the status line last
// computed them, and the sysop's keys.
struct Changes {
  int timeLeft = 45;
  int minutesUsed = 27;
  int securityLevel = 50;
  bool togglePageBell = false;
  bool togglePrinter = false;
  bool exitAfterCaller = false;  // Alt-X
  bool carrierLost = false;
  int timeAdjust = 0;
};

struct RoundTripCase {
  const char* name;
  DropFileType type;
  const char* dropPath;
  std::vector<std::pair<std::string, std::string>> files;  // on disk before the session
  Changes changes;
  std::vector<std::pair<std::string, std::string>> expected;  // on disk after the write-back
};

std::vector<RoundTripCase> RoundTripCases() {
  using namespace testing;
  std::string doorSys = DoorSys52();
  Changes standard;
  Changes pageBellOff = standard;
  pageBellOff.togglePageBell = true;
  Changes localTimeUp;
  localTimeUp.timeLeft = 0;
  localTimeUp.togglePrinter = true;
  Changes hungUp = standard;
  hungUp.carrierLost = true;
  Changes pcboard;
  pcboard.timeLeft = 30;
  pcboard.togglePageBell = true;
  pcboard.exitAfterCaller = true;
  pcboard.timeAdjust = 5;

  std::string user2Changed = PcboardUser().Byte(107, 50);
  std::string usersFileAfter = std::string(400, 'A') + user2Changed;
  std::string pcboardSysAfter =
      PcboardSys().Text(4, " 0").Text(8, "X").Word(54, 27).Word(109, 30).Text(80, "EN  ");
  std::string pcboardSysBesideUsersAfter =
      PcboardSys().Text(4, " 0").Text(8, "X").Word(54, 27).Word(109, 30);
  auto usersSysAfter = [](int version) {
    RecordBytes record = UsersSys(version);
    record.Byte(39, 1).Text(134, "21:30 ").Word(145, 50).Word(220, 505).Word(222, 36524);
    if (version >= 1500) record.Text(259, "JOHNNY                    ");
    return record.str();
  };

  return {
      {"DOOR.SYS of 52 lines",
       DropFileType::kDoorSys,
       "C:\\BBS\\DOOR.SYS",
       {{"bbs/door.sys", doorSys}},
       pageBellOff,
       {{"bbs/door.sys",
         WithLines(doorSys, {{8, "N"}, {15, "50"}, {17, "01-31-94"}, {19, "45"}, {20, "GR"}})}}},
      {"DOOR.SYS of 31 lines comes back with 32",
       DropFileType::kDoorSys,
       "C:\\BBS\\DOOR.SYS",
       {{"bbs/DOOR.SYS", DoorSys31Local()}},
       localTimeUp,
       {{"bbs/DOOR.SYS",
         WithLines(DoorSys31Local(), {{7, "Y"}, {15, "50"}, {17, "01-31-94"}, {19, "0"}}, 32)}}},
      {"DOOR.SYS of 52 lines with empty directory lines keeps all 52",
       DropFileType::kDoorSys,
       "C:\\BBS\\DOOR.SYS",
       {{"bbs/door.sys", WithLines(doorSys, {{33, ""}, {34, ""}})}},
       standard,
       {{"bbs/door.sys",
         WithLines(doorSys,
                   {{15, "50"}, {17, "01-31-94"}, {19, "45"}, {20, "GR"}, {33, ""}, {34, ""}})}}},
      {"DOOR.SYS of 33 lines comes back with 33",
       DropFileType::kDoorSys,
       "C:\\BBS\\DOOR.SYS",
       {{"bbs/door.sys", WithLines(doorSys, {}, 33)}},
       standard,
       {{"bbs/door.sys",
         WithLines(doorSys, {{15, "50"}, {17, "01-31-94"}, {19, "45"}, {20, "GR"}}, 33)}}},
      {"CALLINFO.BBS keeps speed code 3",
       DropFileType::kCallinfoBbs,
       "C:\\WC\\CALLINFO.BBS",
       {{"wc/callinfo.bbs", CallinfoBbs()}},
       standard,
       {{"wc/callinfo.bbs", WithLines(CallinfoBbs(), {{4, "50"}, {5, "45"}, {9, "27"}})}}},
      {"CALLINFO.BBS of 30 lines comes back with 36",
       DropFileType::kCallinfoBbs,
       "C:\\WC\\CALLINFO.BBS",
       {{"wc/CALLINFO.BBS", CallinfoBbs30Local()}},
       localTimeUp,
       {{"wc/CALLINFO.BBS",
         WithLines(CallinfoBbs30Local(), {{4, "50"}, {5, "0"}, {9, "27"}}, 36)}}},
      {"DORINFO3.DEF",
       DropFileType::kDorinfoDef,
       "C:\\RA\\DORINFO3.DEF",
       {{"ra/dorinfo3.def", Dorinfo3Def()}},
       standard,
       {{"ra/dorinfo3.def", WithLines(Dorinfo3Def(), {{11, " 50"}, {12, " 45"}})}}},
      {"DORINFO1.DEF of a local call with no time left",
       DropFileType::kDorinfoDef,
       "C:\\RA\\DORINFO1.DEF",
       {{"ra/dorinfo1.def", Dorinfo1DefLocal()}},
       localTimeUp,
       {{"ra/dorinfo1.def", WithLines(Dorinfo1DefLocal(), {{11, " 50"}, {12, " 0"}})}}},
      {"SFDOORS.DAT",
       DropFileType::kSfdoorsDat,
       "C:\\SF\\SFDOORS.DAT",
       {{"sf/sfdoors.dat", SfdoorsDat()}},
       standard,
       {{"sf/sfdoors.dat", WithLines(SfdoorsDat(), {{7, "45"}, {11, "50"}})}}},
      {"USERINFO.DAT of a caller who hung up",
       DropFileType::kUserinfoDat,
       "C:\\WWIV\\USERINFO.DAT",
       {{"wwiv/door.sys", doorSys}, {"wwiv/userinfo.dat", UserinfoDat()}},
       hungUp,
       {{"wwiv/userinfo.dat", WithLines(UserinfoDat(), {{8, "45"}, {16, "Y"}})},
        {"wwiv/door.sys", doorSys}}},
      {"TRIBBS.SYS of a local call",
       DropFileType::kTribbsSys,
       "C:\\TRIBBS\\TRIBBS.SYS",
       {{"tribbs/tribbs.sys", TribbsSys()}},
       standard,
       {{"tribbs/tribbs.sys", WithLines(TribbsSys(), {{4, "50"}, {7, "45"}})}}},
      {"PCBOARD.SYS after Alt-X",
       DropFileType::kPcboardSys,
       "C:\\PCB\\PCBOARD.SYS",
       {{"pcb/pcboard.sys", PcboardSys()},
        {"pcb/pcboard.dat", PcboardDat("0")},
        {"pcb/main/users", PcboardUsers()}},
       pcboard,
       {{"pcb/pcboard.sys", pcboardSysAfter},
        {"pcb/main/users", usersFileAfter},
        {"pcb/pcboard.dat", PcboardDat("0")}}},
      {"USERS.SYS version 1500",
       DropFileType::kUsersSys,
       "C:\\PCB\\USERS.SYS",
       {{"pcb/users.sys", UsersSys(1500)},
        {"pcb/pcboard.sys", PcboardSys()},
        {"pcb/pcboard.dat", PcboardDat("0")},
        {"pcb/main/users", PcboardUsers()}},
       pcboard,
       {{"pcb/users.sys", usersSysAfter(1500)},
        {"pcb/pcboard.sys", pcboardSysBesideUsersAfter},
        {"pcb/main/users", usersFileAfter}}},
      {"USERS.SYS before version 1500",
       DropFileType::kUsersSys,
       "C:\\PCB\\USERS.SYS",
       {{"pcb/users.sys", UsersSys(1400)},
        {"pcb/pcboard.sys", PcboardSys()},
        {"pcb/pcboard.dat", PcboardDat("0")},
        {"pcb/main/users", PcboardUsers()}},
       pcboard,
       {{"pcb/users.sys", usersSysAfter(1400)},
        {"pcb/pcboard.sys", pcboardSysBesideUsersAfter},
        {"pcb/main/users", usersFileAfter}}},
      {"GTUSER.BBS is not written",
       DropFileType::kGtuserBbs,
       "C:\\GT\\GTUSER.BBS",
       {{"gt/gtuser.bbs", GtuserBbs()}},
       standard,
       {{"gt/gtuser.bbs", GtuserBbs()}}},
      {"DOOR32.SYS is not written",
       DropFileType::kDoor32Sys,
       "C:\\BBS\\DOOR32.SYS",
       {{"bbs/door32.sys", Door32Sys("2", "7")}},
       standard,
       {{"bbs/door32.sys", Door32Sys("2", "7")}}},
  };
}

// What StartSession does after the reader, then the session's changes as EndSession finds them.
void RunSession(CallerRecord& caller, SessionState& state, const Changes& changes) {
  if (caller.firstName.empty())
    caller.firstName = caller.fullName.substr(0, caller.fullName.find(' '));
  state.localMode = caller.connectSpeed == "LOCAL";
  state.timeLeft = static_cast<int16_t>(changes.timeLeft);
  caller.minutesUsed = static_cast<int16_t>(changes.minutesUsed);
  caller.securityLevel = changes.securityLevel;
  if (changes.togglePageBell) caller.pageBell = caller.pageBell != 0 ? 0 : -1;
  if (changes.togglePrinter) caller.printerOn = caller.printerOn != 0 ? 0 : -1;
  if (changes.exitAfterCaller) caller.pcbSysopFlag = "X";
  state.carrierLostFlag = changes.carrierLost;
  state.timeAdjust = static_cast<int16_t>(changes.timeAdjust);
}

class RoundTripTest : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(RoundTripTest, WritesBackTheFileTheBbsExpects) {
  const RoundTripCase& c = GetParam();
  BbsDirectory bbs;
  for (const auto& [path, bytes] : c.files) bbs.Write(path, bytes);
  const DropFileContext context = bbs.Context(c.dropPath, kNow);
  CallerRecord caller;
  SessionState state;
  auto read = ReadDropFile(context, c.type, caller, state);
  ASSERT_TRUE(read.ok()) << read.failure().detail;
  RunSession(caller, state, c.changes);

  platform::Status written = WriteDropFile(context, state.dropFileType, caller, state);
  ASSERT_TRUE(written.ok()) << written.failure().detail;
  for (const auto& [path, bytes] : c.expected) {
    const std::string onDisk = bbs.Read(path);
    EXPECT_EQ(onDisk.size(), bytes.size()) << path;
    EXPECT_EQ(onDisk, bytes) << path;
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, RoundTripTest, ::testing::ValuesIn(RoundTripCases()),
                         [](const auto& named) {
                           std::string name;
                           for (char ch : std::string(named.param.name)) {
                             if (std::isalnum(static_cast<unsigned char>(ch))) name += ch;
                           }
                           return name;
                         });

TEST(WriteBackTest, TextFileIsReplacedUnderItsOwnNameAndMode) {
  BbsDirectory bbs;
  bbs.Write("bbs/Door.Sys", testing::DoorSys52());
  ASSERT_EQ(chmod((bbs.root() + "/bbs/Door.Sys").c_str(), 0640), 0);
  const DropFileContext context = bbs.Context("C:\\BBS\\DOOR.SYS", kNow);
  CallerRecord caller;
  SessionState state;
  ASSERT_TRUE(ReadDropFile(context, DropFileType::kDoorSys, caller, state).ok());
  state.timeLeft = 12;
  ASSERT_TRUE(WriteDropFile(context, DropFileType::kDoorSys, caller, state).ok());
  EXPECT_EQ(bbs.Names("bbs"), std::vector<std::string>{"Door.Sys"});
  EXPECT_EQ(bbs.Mode("bbs/Door.Sys"), 0640u);
  EXPECT_EQ(testing::DropFileLinesOf(bbs.Read("bbs/Door.Sys"), 19), "12");
}

TEST(WriteBackTest, UnwritableDropFileIsAFailure) {
  BbsDirectory bbs;
  bbs.Write("pcb/pcboard.sys", testing::PcboardSys());
  bbs.Write("pcb/pcboard.dat", testing::PcboardDat("0"));
  bbs.Write("pcb/main/users", testing::PcboardUsers());
  const DropFileContext context = bbs.Context("C:\\PCB\\PCBOARD.SYS", kNow);
  CallerRecord caller;
  SessionState state;
  ASSERT_TRUE(ReadDropFile(context, DropFileType::kPcboardSys, caller, state).ok());
  // The BBS removed its user file meanwhile.
  std::filesystem::remove(bbs.root() + "/pcb/main/users");
  platform::Status written = WriteDropFile(context, DropFileType::kPcboardSys, caller, state);
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.failure().code, 53);
  EXPECT_EQ(written.failure().position, 50);
}

// The user record is overwritten only while it still holds the caller's name: the BBS may have
// packed its user file during the session, and PCBOARD.DAT may name a file that is none.
TEST(WriteBackTest, AUserRecordThatIsNotTheCallersIsLeftAsItIs) {
  const std::string users = testing::PcboardUsers();
  const std::string otherCaller =
      users.substr(0, 400) + testing::PcboardUser().Text(0, "JANE ROE").str();
  const std::string text(800, 'x');
  struct Case {
    const char* name;
    DropFileType type;
    const char* dropPath;
    std::string usersAtStart;
    std::string usersAtEnd;  // empty: as at the start
  } cases[] = {
      {"another caller's record now", DropFileType::kPcboardSys, "C:\\PCB\\PCBOARD.SYS", users,
       otherCaller},
      {"the record packed away", DropFileType::kPcboardSys, "C:\\PCB\\PCBOARD.SYS", users,
       users.substr(0, 400)},
      {"a file that is no user file", DropFileType::kPcboardSys, "C:\\PCB\\PCBOARD.SYS", text, ""},
      {"beside USERS.SYS", DropFileType::kUsersSys, "C:\\PCB\\USERS.SYS", users, otherCaller},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BbsDirectory bbs;
    bbs.Write("pcb/pcboard.sys", testing::PcboardSys());
    bbs.Write("pcb/users.sys", testing::UsersSys(1500));
    bbs.Write("pcb/pcboard.dat", testing::PcboardDat("0"));
    bbs.Write("pcb/main/users", c.usersAtStart);
    const DropFileContext context = bbs.Context(c.dropPath, kNow);
    CallerRecord caller;
    SessionState state;
    ASSERT_TRUE(ReadDropFile(context, c.type, caller, state).ok());
    const std::string before = c.usersAtEnd.empty() ? c.usersAtStart : c.usersAtEnd;
    bbs.Write("pcb/main/users", before);
    platform::Status written = WriteDropFile(context, c.type, caller, state);
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.failure().code, 63);
    EXPECT_NE(written.failure().detail.find("JOHN DOE"), std::string::npos)
        << written.failure().detail;
    EXPECT_EQ(bbs.Read("pcb/main/users"), before);
    EXPECT_EQ(bbs.Read("pcb/pcboard.sys"), testing::PcboardSys().str());
  }
}

TEST(WriteBackTest, LevelsBeyondAByteAreKeptAtItsLimit) {
  CallerRecord caller;
  caller.carriedRecords[kPcboardUserRecord] = std::vector<uint8_t>(400, ' ');
  caller.securityLevel = 300;
  caller.pageLength = -1;
  std::string record = RenderPcboardUserRecord(caller);
  EXPECT_EQ(static_cast<uint8_t>(record[107]), 255);
  EXPECT_EQ(static_cast<uint8_t>(record[110]), 0);
}

TEST(WriteBackTest, CallinfoSpeedsGoBackAsTheirCodes) {
  struct Case {
    const char* speed;
    const char* line2;
  } cases[] = {{"2400", "0"},  {"300", "1"},   {"1200", "2"},      {"9600", "3"},
               {"19200", "4"}, {"LOCAL", "5"}, {"38400", "38400"}, {"7", "7"}};
  for (const Case& c : cases) {
    CallerRecord caller;
    SessionState state;
    caller.connectSpeed = c.speed;
    caller.linesRead = 36;
    EXPECT_EQ(testing::DropFileLinesOf(RenderCallinfoBbs(caller, state), 2), c.line2) << c.speed;
  }
}

TEST(ExpiryDayNumberTest, DaysFromTheStartOf1900) {
  EXPECT_EQ(ExpiryDayNumber("991231"), 36524);
  EXPECT_EQ(ExpiryDayNumber("940131"), 34364);
  EXPECT_EQ(ExpiryDayNumber("000101"), 1);
  EXPECT_EQ(ExpiryDayNumber("000000"), 0);
  EXPECT_EQ(ExpiryDayNumber(""), 0);
}

}  // namespace
}  // namespace portico
