/*
 * Checks that the readers turn each supported drop file into the right caller record and session
 * state, and that damaged or missing files give the expected failure. The table-driven part writes
 * fixture files into a temporary BBS directory, reads them through ReadDropFile and compares
 * chosen fields, as text, by name. The tests after it call single parsers for conversion rules,
 * then ReadDropFile again for failure codes, positions and the PCBoard companion files. A fixed
 * clock, kNow, stands in for the time of the call, so results that depend on the time stay the
 * same from run to run.
 */
#include "door/portico/dropfiles/dropfile.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "door/portico/callerrecord.h"
#include "door/portico/dropfiles/callinfo.h"
#include "door/portico/dropfiles/door32.h"
#include "door/portico/dropfiles/doorsys.h"
#include "door/portico/dropfiles/dorinfo.h"
#include "door/portico/dropfiles/dropfiles_testing.h"
#include "door/portico/dropfiles/dropfixtures.h"
#include "door/portico/dropfiles/gtuser.h"
#include "door/portico/dropfiles/pcboard.h"
#include "door/portico/sessionstate.h"
#include "platform/clock.h"
#include "platform/status.h"

namespace portico {
namespace {

using testing::BbsDirectory;
using testing::CrLfLines;

// A field of the caller record or the session state as text, by its name.
std::string FieldText(const CallerRecord& c, const SessionState& s, const std::string& name) {
  using Getter = std::function<std::string()>;
  // The getter refers to the record's own string, not a copy, so it is valid only while the record
  // lives. Passing a temporary here would leave it dangling.
  auto text = [](const std::string& value) -> Getter { return [&value] { return value; }; };
  // The generic parameter lets one lambda serve integers of different widths and flags alike.
  // std::to_string promotes a bool to int, so true reads "1" and false "0", which is how the
  // tables spell flags.
  auto number = [](auto& value) -> Getter { return [&value] { return std::to_string(value); }; };
  // The map is built anew on each call because its getters are bound to this particular record and
  // state. A new field needs a line here before a table can name it.
  const std::map<std::string, Getter> fields = {
      {"fullName", text(c.fullName)},
      {"firstName", text(c.firstName)},
      {"lastName", text(c.lastName)},
      {"password", text(c.password)},
      {"city", text(c.city)},
      {"homePhone", text(c.homePhone)},
      {"workPhone", text(c.workPhone)},
      {"birthDate", text(c.birthDate)},
      {"alias", text(c.alias)},
      {"securityLevel", number(c.securityLevel)},
      {"recordNumber", number(c.recordNumber)},
      {"timesOn", number(c.timesOn)},
      {"lastDateOn", text(c.lastDateOn)},
      {"lastScanDate", text(c.lastScanDate)},
      {"expirationDate", text(c.expirationDate)},
      {"expertMode", text(c.expertMode)},
      {"protocol", text(c.protocol)},
      {"pageLength", number(c.pageLength)},
      {"conferences", text(c.conferences)},
      {"conferenceArea", text(c.conferenceArea)},
      {"comment", text(c.comment)},
      {"uploads", number(c.uploads)},
      {"downloads", number(c.downloads)},
      {"filesToday", number(c.filesToday)},
      {"dailyDownloadK", number(c.dailyDownloadK)},
      {"maxDailyDownloadK", number(c.maxDailyDownloadK)},
      {"kUploaded", number(c.kUploaded)},
      {"kDownloaded", number(c.kDownloaded)},
      {"maxDailyFiles", number(c.maxDailyFiles)},
      {"doorsOpened", number(c.doorsOpened)},
      {"messagesLeft", number(c.messagesLeft)},
      {"timeCredits", number(c.timeCredits)},
      {"defaultColour", number(c.defaultColour)},
      {"connectSpeed", text(c.connectSpeed)},
      {"lockedSpeed", text(c.lockedSpeed)},
      {"errorCorrected", number(c.errorCorrected)},
      {"comPortText", text(c.comPortText)},
      {"comPort", number(c.comPort)},
      {"nodeNumber", number(c.nodeNumber)},
      {"printerOn", number(c.printerOn)},
      {"pageBell", number(c.pageBell)},
      {"callerAlarm", number(c.callerAlarm)},
      {"pcbSysopFlag", text(c.pcbSysopFlag)},
      {"graphicsText", text(c.graphicsText)},
      {"timeAllowed", number(c.timeAllowed)},
      {"minutesUsed", number(c.minutesUsed)},
      {"logonTime", text(c.logonTime)},
      {"logonMinute", number(c.logonMinute)},
      {"downloadLimitBytes", number(c.downloadLimitBytes)},
      {"elapsedTimeOn", number(c.elapsedTimeOn)},
      {"usersFilePath", text(c.usersFilePath)},
      {"sysopName", text(c.sysopName)},
      {"sysopFirstName", text(c.sysopFirstName)},
      {"sysopLastName", text(c.sysopLastName)},
      {"localMode", number(s.localMode)},
      {"localDisplay", number(s.localDisplay)},
      {"colorOn", number(s.colorOn)},
      {"ansiOn", number(s.ansiOn)},
      {"door32CommType", number(s.door32CommType)},
      {"door32Handle", number(s.door32Handle)},
  };
  auto it = fields.find(name);
  // A misspelt name has to fail by itself: the empty string returned below would otherwise match
  // an expected value of "" and the check would pass without looking at any field.
  if (it == fields.end()) {
    ADD_FAILURE() << "no field " << name;
    return {};
  }
  // Only the getter that was asked for runs; the other fields are never turned into text.
  return it->second();
}

// One row of the table: the files to put on disk, the path to read and the fields to compare.
// Fields that a row leaves out are not checked, so a row need only name what matters to its case.
struct ReaderCase {
  // Also becomes the test's name once everything but letters and digits is dropped, so two rows
  // must still differ after that.
  const char* name;
  DropFileType type;
  const char* dropPath;                                    // as the configuration file names it
  // The spelling here may differ in case from dropPath, as in "BBS/DOOR.SYS" for
  // "c:\bbs\door.sys"; the row then also checks that the file is found whatever its case.
  std::vector<std::pair<std::string, std::string>> files;  // under drive C:, as they are on disk
  // Pairs of a field name known to FieldText and its value as text, numbers and flags included.
  std::vector<std::pair<std::string, std::string>> expected;
};

// 31 January 1994, 21:17:30. Rows whose file gives no logon time expect this clock instead:
// "21:17" and minute 21 * 60 + 17 = 1277. A file that says 21:07 gives 21 * 60 + 7 = 1267.
const platform::DateTime kNow{1994, 1, 31, 21, 17, 30, 0};

// Builds the rows by value. Where a format leans on other files, the row supplies them too:
// USERINFO.DAT needs its DOOR.SYS, and the PCBoard rows need PCBOARD.DAT and the user file it
// names.
std::vector<ReaderCase> ReaderCases() {
  using testing::PcboardDat;
  using testing::PcboardSys;
  using testing::PcboardUsers;
  using testing::UsersSys;
  // Some rows make sense only side by side. USERINFO.DAT replaces the name from DOOR.SYS (JANE
  // ROE) but keeps its city and security level. PCBOARD.SYS read alone gives 12 minutes used,
  // while beside a USERS.SYS the value is 0, because USERS.SYS supplies that field itself. A
  // USERS.SYS of version 1400 leaves the alias empty, where version 1500 gives JOHNNY.
  return {
      {"DOOR.SYS with all 52 lines",
       DropFileType::kDoorSys,
       "C:\\BBS\\NODE3\\DOOR.SYS",
       {{"bbs/node3/door.sys", testing::DoorSys52()}},
       {{"comPortText", "COM2:"},
        {"comPort", "2"},
        {"connectSpeed", "19200"},
        {"nodeNumber", "3"},
        {"lockedSpeed", "38400"},
        {"localDisplay", "1"},
        {"printerOn", "0"},
        {"pageBell", "-1"},
        {"callerAlarm", "0"},
        {"fullName", "JOHN DOE"},
        {"city", "SPRINGFIELD, IL"},
        {"homePhone", "217-555-1212"},
        {"workPhone", "217-555-3434"},
        {"password", "SECRET"},
        {"securityLevel", "30"},
        {"timesOn", "120"},
        {"lastDateOn", "01-31-94"},
        {"timeAllowed", "60"},
        {"graphicsText", "GR"},
        {"colorOn", "1"},
        {"pageLength", "24"},
        {"expertMode", "Y"},
        {"conferences", "1,2,3"},
        {"conferenceArea", "2"},
        {"expirationDate", "12/31/99"},
        {"recordNumber", "42"},
        {"protocol", "Z"},
        {"uploads", "5"},
        {"downloads", "10"},
        {"dailyDownloadK", "100"},
        {"maxDailyDownloadK", "1000"},
        {"birthDate", "05/06/70"},
        {"alias", "JD"},
        {"errorCorrected", "1"},
        {"defaultColour", "7"},
        {"timeCredits", "0"},
        {"lastScanDate", "01/30/94"},
        {"logonTime", "21:07"},
        {"logonMinute", "1267"},
        {"maxDailyFiles", "9999"},
        {"filesToday", "2"},
        {"kUploaded", "500"},
        {"kDownloaded", "1200"},
        {"comment", "A COMMENT"},
        {"doorsOpened", "4"},
        {"messagesLeft", "77"},
        {"localMode", "0"}}},
      {"DOOR.SYS of 31 lines from COM0:",
       DropFileType::kDoorSys,
       "c:\\bbs\\door.sys",
       {{"BBS/DOOR.SYS", testing::DoorSys31Local()}},
       {{"comPort", "0"},
        {"connectSpeed", "LOCAL"},
        {"localMode", "1"},
        {"alias", ""},
        {"birthDate", ""},
        {"logonTime", "21:17"},
        {"logonMinute", "1277"},
        {"messagesLeft", "0"}}},
      {"CALLINFO.BBS with all 36 lines",
       DropFileType::kCallinfoBbs,
       "C:\\WC\\CALLINFO.BBS",
       {{"wc/callinfo.bbs", testing::CallinfoBbs()}},
       {{"fullName", "JOHN DOE"},
        {"connectSpeed", "9600"},
        {"city", "SPRINGFIELD, IL"},
        {"securityLevel", "30"},
        {"timeAllowed", "60"},
        {"graphicsText", "COLOR"},
        {"colorOn", "1"},
        {"password", "SECRET"},
        {"recordNumber", "42"},
        {"minutesUsed", "12"},
        {"logonTime", "21:07"},
        {"logonMinute", "1267"},
        {"conferences", "1,2,3"},
        {"filesToday", "2"},
        {"maxDailyDownloadK", "1000"},
        {"dailyDownloadK", "100"},
        {"homePhone", "217-555-1212"},
        {"lastDateOn", "01-30-94"},
        {"expertMode", "Y"},
        {"protocol", "Z"},
        {"lastScanDate", "01/30/94"},
        {"timesOn", "120"},
        {"pageLength", "24"},
        {"uploads", "5"},
        {"downloads", "10"},
        {"comPortText", "COM2"},
        {"comPort", "2"},
        {"birthDate", "05/06/70"},
        {"lockedSpeed", "38400"},
        {"errorCorrected", "-1"},
        {"nodeNumber", "3"},
        {"localDisplay", "1"},
        {"localMode", "0"}}},
      {"CALLINFO.BBS of 30 lines, speed code 5",
       DropFileType::kCallinfoBbs,
       "C:\\WC\\CALLINFO.BBS",
       {{"WC/CallInfo.Bbs", testing::CallinfoBbs30Local()}},
       {{"connectSpeed", "LOCAL"},
        {"localMode", "1"},
        {"comPort", "0"},
        {"nodeNumber", "1"},
        {"colorOn", "0"},
        {"lockedSpeed", ""},
        {"errorCorrected", "0"}}},
      {"DORINFO3.DEF",
       DropFileType::kDorinfoDef,
       "C:\\RA\\DORINFO3.DEF",
       {{"ra/dorinfo3.def", testing::Dorinfo3Def()}},
       {{"nodeNumber", "3"},
        {"comPortText", "COM2"},
        {"comPort", "2"},
        {"localMode", "0"},
        {"connectSpeed", "19200"},
        {"lockedSpeed", "19200"},
        {"firstName", "JOHN"},
        {"lastName", "DOE"},
        {"fullName", "JOHN DOE"},
        {"city", "SPRINGFIELD, IL"},
        {"graphicsText", "1"},
        {"colorOn", "1"},
        {"securityLevel", "30"},
        {"timeAllowed", "60"},
        {"logonTime", "21:17"},
        {"logonMinute", "1277"},
        {"timesOn", "1"},
        {"lastDateOn", "01-01-80"},
        {"localDisplay", "1"}}},
      {"DORINFO1.DEF of a local call",
       DropFileType::kDorinfoDef,
       "C:\\RA\\DORINFO1.DEF",
       {{"ra/DORINFO1.DEF", testing::Dorinfo1DefLocal()}},
       {{"nodeNumber", "1"},
        {"comPort", "0"},
        {"connectSpeed", "LOCAL"},
        {"localMode", "1"},
        {"colorOn", "0"}}},
      {"SFDOORS.DAT",
       DropFileType::kSfdoorsDat,
       "C:\\SF\\SFDOORS.DAT",
       {{"sf/sfdoors.dat", testing::SfdoorsDat()}},
       {{"recordNumber", "42"},
        {"fullName", "JOHN DOE"},
        {"password", "SECRET"},
        {"firstName", "JOHN"},
        {"connectSpeed", "19200"},
        {"comPort", "2"},
        {"timeAllowed", "60"},
        {"ansiOn", "1"},
        {"colorOn", "1"},
        {"securityLevel", "30"},
        {"uploads", "5"},
        {"downloads", "10"},
        {"logonTime", "21:7"},
        {"logonMinute", "1277"},
        {"errorCorrected", "1"},
        {"nodeNumber", "3"},
        {"filesToday", "2"},
        {"maxDailyDownloadK", "1000"},
        {"dailyDownloadK", "100"},
        {"kUploaded", "500"},
        {"kDownloaded", "1200"},
        {"homePhone", "217-555-1212"},
        {"city", "SPRINGFIELD, IL"},
        {"lastDateOn", "01-31-94"},
        {"timesOn", "1"},
        {"localDisplay", "1"}}},
      {"USERINFO.DAT after its DOOR.SYS",
       DropFileType::kUserinfoDat,
       "C:\\WWIV\\USERINFO.DAT",
       {{"wwiv/door.sys", testing::DoorSys52()}, {"wwiv/userinfo.dat", testing::UserinfoDat()}},
       {{"fullName", "JANE ROE"},
        {"connectSpeed", "2400"},
        {"errorCorrected", "1"},
        {"logonTime", "20:15"},
        {"logonMinute", "1215"},
        {"timeAllowed", "30"},
        {"lastScanDate", "01/29/94"},
        {"city", "SPRINGFIELD, IL"},
        {"securityLevel", "30"},
        {"nodeNumber", "3"}}},
      {"GTUSER.BBS",
       DropFileType::kGtuserBbs,
       "C:\\GT\\GTUSER.BBS",
       {{"gt/gtuser.bbs", testing::GtuserBbs()}},
       {{"securityLevel", "62"},
        {"firstName", "JOHN"},
        {"lastName", "DOE"},
        {"fullName", "JOHN DOE"},
        {"lockedSpeed", "2400"},
        {"connectSpeed", "19200"},
        {"colorOn", "1"},
        {"lastDateOn", "01-31-94"},
        {"logonTime", "21:07"},
        {"logonMinute", "1267"},
        {"timeAllowed", "50"},
        {"comPort", "2"},
        {"nodeNumber", "4"}}},
      {"TRIBBS.SYS with speed 0",
       DropFileType::kTribbsSys,
       "C:\\TRIBBS\\TRIBBS.SYS",
       {{"tribbs/tribbs.sys", testing::TribbsSys()}},
       {{"recordNumber", "42"},
        {"fullName", "JOHN DOE"},
        {"firstName", "JOHN"},
        {"password", "SECRET"},
        {"securityLevel", "30"},
        {"expertMode", "Y"},
        {"ansiOn", "1"},
        {"timeAllowed", "60"},
        {"homePhone", "217-555-1212"},
        {"city", "SPRINGFIELD, IL"},
        {"birthDate", "05/06/70"},
        {"nodeNumber", "3"},
        {"comPort", "2"},
        {"connectSpeed", "LOCAL"},
        {"lockedSpeed", "LOCAL"},
        {"errorCorrected", "0"},
        {"sysopName", "JANE SYSOP"},
        {"sysopFirstName", "JANE"},
        {"sysopLastName", "SYSOP"},
        {"timesOn", "1"},
        {"lastDateOn", "01-01-80"},
        {"logonTime", "21:17"}}},
      {"door32.sys of a telnet caller",
       DropFileType::kDoor32Sys,
       "C:\\MYSTIC\\TEMP3\\DOOR32.SYS",
       {{"mystic/temp3/door32.sys", testing::Door32Sys("2", "7")}},
       {{"door32CommType", "2"},
        {"door32Handle", "7"},
        {"connectSpeed", "38400"},
        {"localMode", "0"},
        {"recordNumber", "42"},
        {"fullName", "John Doe"},
        {"alias", "Johnny"},
        {"securityLevel", "30"},
        {"timeAllowed", "60"},
        {"ansiOn", "1"},
        {"colorOn", "1"},
        {"nodeNumber", "3"},
        {"logonTime", "21:17"}}},
      {"DOOR32.SYS of a local session",
       DropFileType::kDoor32Sys,
       "C:\\MYSTIC\\DOOR32.SYS",
       {{"mystic/DOOR32.SYS", testing::Door32Sys("0", "0")}},
       {{"door32CommType", "0"},
        {"door32Handle", "-1"},
        {"connectSpeed", "LOCAL"},
        {"localMode", "1"},
        {"comPort", "0"}}},
      {"PCBOARD.SYS with PCBOARD.DAT beside it",
       DropFileType::kPcboardSys,
       "C:\\PCB\\PCBOARD.SYS",
       {{"pcb/pcboard.sys", PcboardSys()},
        {"pcb/pcboard.dat", PcboardDat("0")},
        {"pcb/main/users", PcboardUsers()}},
       {{"localDisplay", "1"},
        {"printerOn", "0"},
        {"pageBell", "-1"},
        {"callerAlarm", "0"},
        {"pcbSysopFlag", ""},
        {"errorCorrected", "1"},
        {"graphicsText", "Y"},
        {"colorOn", "1"},
        {"lockedSpeed", "38400"},
        {"connectSpeed", "19200"},
        {"recordNumber", "2"},
        {"firstName", "JOHN"},
        {"password", "SECRET"},
        {"logonMinute", "1267"},
        {"minutesUsed", "12"},
        {"logonTime", "21:07"},
        {"downloadLimitBytes", "102400"},
        {"conferenceArea", "1"},
        {"fullName", "JOHN DOE"},
        {"timeAllowed", "45"},
        {"nodeNumber", "3"},
        {"comPort", "2"},
        {"usersFilePath", "C:\\PCB\\MAIN\\USERS"},
        {"city", "SPRINGFIELD, IL"},
        {"workPhone", "217-555-3434"},
        {"homePhone", "217-555-1212"},
        {"lastDateOn", "01-31-94"},
        {"expertMode", "Y"},
        {"protocol", "Z"},
        {"lastScanDate", "940130"},
        {"securityLevel", "30"},
        {"timesOn", "120"},
        {"pageLength", "24"},
        {"uploads", "5"},
        {"downloads", "10"},
        {"comment", "A COMMENT"},
        {"elapsedTimeOn", "500"},
        {"expirationDate", "991231"}}},
      {"PCBOARD.DAT line 78 -1 with a blank sysop flag",
       DropFileType::kPcboardSys,
       "C:\\PCB\\PCBOARD.SYS",
       {{"pcb/pcboard.sys", PcboardSys()},
        {"pcb/pcboard.dat", PcboardDat("-1")},
        {"pcb/main/users", PcboardUsers()}},
       {{"pcbSysopFlag", "X"}}},
      {"USERS.SYS version 1500",
       DropFileType::kUsersSys,
       "C:\\PCB\\USERS.SYS",
       {{"pcb/users.sys", UsersSys(1500)},
        {"pcb/pcboard.sys", PcboardSys()},
        {"pcb/pcboard.dat", PcboardDat("0")},
        {"pcb/main/users", PcboardUsers()}},
       {{"fullName", "JOHN DOE"},
        {"firstName", "JOHN"},
        {"city", "SPRINGFIELD, IL"},
        {"password", "SECRET"},
        {"workPhone", "217-555-3434"},
        {"homePhone", "217-555-1212"},
        {"expertMode", "Y"},
        {"protocol", "Z"},
        {"securityLevel", "30"},
        {"timesOn", "120"},
        {"pageLength", "24"},
        {"uploads", "5"},
        {"downloads", "10"},
        {"comment", "A COMMENT"},
        {"elapsedTimeOn", "500"},
        {"messagesLeft", "77"},
        {"alias", "JOHNNY"},
        {"lastScanDate", "940130"},
        {"expirationDate", "991231"},
        {"lastDateOn", "01-31-94"},
        {"minutesUsed", "0"},
        {"connectSpeed", "19200"},
        {"nodeNumber", "3"}}},
      {"USERS.SYS before version 1500",
       DropFileType::kUsersSys,
       "C:\\PCB\\USERS.SYS",
       {{"pcb/users.sys", UsersSys(1400)},
        {"pcb/pcboard.sys", PcboardSys()},
        {"pcb/pcboard.dat", PcboardDat("0")},
        {"pcb/main/users", PcboardUsers()}},
       {{"fullName", "JOHN DOE"}, {"alias", ""}, {"messagesLeft", "77"}}},
  };
}

// Holds no state of its own; it only ties the row type to the parameterised test, whose body
// creates a new directory, record and state for each row.
class ReaderTest : public ::testing::TestWithParam<ReaderCase> {};

// Goes through ReadDropFile rather than a single parser, so finding the file, choosing the reader
// by type and reading companion files are all covered along with the parsing.
TEST_P(ReaderTest, FillsTheCallerRecord) {
  const ReaderCase& c = GetParam();
  BbsDirectory bbs;
  // All the files must be on disk before the read, since one read may open several of them.
  for (const auto& [path, bytes] : c.files) bbs.Write(path, bytes);
  CallerRecord caller;
  SessionState state;
  // These two are set before the read because the GTUSER.BBS row expects port 2 and node 4 to come
  // through unchanged. Other rows expect node 3 or 1 and so show that their readers replace the
  // preset.
  caller.comPort = 2;  // from the configuration, for GTUSER.BBS
  caller.nodeNumber = 4;

  auto read = ReadDropFile(bbs.Context(c.dropPath, kNow), c.type, caller, state);
  // Has to stop the test here: the next check takes the value out of the result, which exists only
  // on success.
  ASSERT_TRUE(read.ok()) << read.failure().code << " at " << read.failure().position << ": "
                         << read.failure().detail;
  // Success alone is not enough, since kEndSilently and kPcboardSysUnreadable also arrive as
  // successful results.
  EXPECT_EQ(*read, DropFileRead::kRead);
  EXPECT_EQ(state.dropFileType, c.type);
  // EXPECT rather than ASSERT, so one run reports all the wrong fields of a row and not just the
  // first.
  for (const auto& [field, value] : c.expected)
    EXPECT_EQ(FieldText(caller, state, field), value) << field;
}

INSTANTIATE_TEST_SUITE_P(Formats, ReaderTest, ::testing::ValuesIn(ReaderCases()),
                         [](const auto& named) {
                           // GoogleTest wants parameter names without blanks or punctuation, and
                           // unique within the suite. "DOOR.SYS with all 52 lines" becomes
                           // "DOORSYSwithall52lines".
                           std::string name;
                           for (char ch : std::string(named.param.name)) {
                             // The cast matters: std::isalnum is undefined for a negative value,
                             // which a plain char may hold.
                             if (std::isalnum(static_cast<unsigned char>(ch))) name += ch;
                           }
                           return name;
                         });

// Pins down that only the last part of the path counts, whole and in any case.
// "C:\DORINFO\DOOR.SYS" is a DOOR.SYS despite its folder, a forward slash separates as well as a
// backslash, and "DOOR.SYS.OLD" matches nothing because of its extra ending.
TEST(DropFileFormatTest, TheNameDecidesTheFormatInAnyCase) {
  struct Case {
    const char* path;
    DropFileType type;
  } cases[] = {{"C:\\PCB\\PCBOARD.SYS", DropFileType::kPcboardSys},
               {"c:\\pcb\\users.sys", DropFileType::kUsersSys},
               {"/bbs/node1/door.sys", DropFileType::kDoorSys},
               {"C:\\DORINFO\\DOOR.SYS", DropFileType::kDoorSys},
               {"DOOR32.SYS", DropFileType::kDoor32Sys},
               {"C:\\WC\\CallInfo.Bbs", DropFileType::kCallinfoBbs},
               {"C:\\RA\\DORINFO1.DEF", DropFileType::kDorinfoDef},
               {"dorinfo.def", DropFileType::kDorinfoDef},
               {"C:\\SF\\SFDOORS.DAT", DropFileType::kSfdoorsDat},
               {"C:\\WWIV\\USERINFO.DAT", DropFileType::kUserinfoDat},
               {"GTUSER.BBS", DropFileType::kGtuserBbs},
               {"C:\\TRIBBS\\TRIBBS.SYS", DropFileType::kTribbsSys},
               {"C:\\BBS\\EXITINFO.BBS", DropFileType::kNone},
               {"C:\\BBS\\DOOR.SYS.OLD", DropFileType::kNone},
               {"", DropFileType::kNone}};
  for (const Case& c : cases) {
    const DropFileFormat* format = DropFileFormatOfPath(c.path);
    // An unknown name gives a null format, which is turned into kNone here so that one table can
    // hold both the known and the unknown names.
    EXPECT_EQ(format != nullptr ? format->type : DropFileType::kNone, c.type) << c.path;
  }
  // Each type has one format, found again by its type.
  for (const DropFileFormat* format : DropFileFormats()) {
    // Compares pointers, so a second format registered under the same type would fail here even if
    // its contents were equal.
    EXPECT_EQ(DropFileFormatOf(format->type), format) << format->name;
  }
  // kNone has no entry, so callers must be ready for null from this lookup as well as from the one
  // by path.
  EXPECT_EQ(DropFileFormatOf(DropFileType::kNone), nullptr);
}

// Codes 0 to 5 are looked up; other text is taken as the speed itself, so "7" stays "7" and
// "38400" stays "38400". Code 5 is the only row that sets local mode.
TEST(CallinfoSpeedTest, CodesGiveSpeedsAndCode5IsLocal) {
  struct Case {
    const char* code;
    const char* speed;
    bool local;
  } cases[] = {{"0", "2400", false}, {"1", "300", false},      {"2", "1200", false},
               {"3", "9600", false}, {"4", "19200", false},    {"5", "LOCAL", true},
               {"7", "7", false},    {"38400", "38400", false}};
  for (const Case& c : cases) {
    CallerRecord caller;
    SessionState state;
    std::string file = testing::WithLines(testing::CallinfoBbs(), {{2, c.code}});
    ASSERT_TRUE(ParseCallinfoBbs(file, caller, state).ok());
    EXPECT_EQ(caller.connectSpeed, c.speed) << c.code;
    EXPECT_EQ(state.localMode, c.local) << c.code;
  }
}

TEST(DoorSysTest, LocalOnLineOneMeansComZeroWhateverTheSpeed) {
  for (const char* port : {"LOCAL", "local", "COM0:", "COM16"}) {
    CallerRecord caller;
    SessionState state;
    std::string file = testing::WithLines(testing::DoorSys52(), {{1, port}});
    ASSERT_TRUE(ParseDoorSys(file, kNow, caller, state).ok());
    EXPECT_EQ(caller.comPort, 0) << port;
    EXPECT_EQ(caller.connectSpeed, "LOCAL") << port;
    EXPECT_TRUE(state.localMode) << port;
    EXPECT_EQ(caller.carriedLines[2], "19200") << port;
  }
}

// Digits 1 to 9 just before the extension are the node. No digit, a 0 or a letter falls back to
// node 1.
TEST(DorinfoTest, NodeIsTheDigitOfTheName) {
  struct Case {
    const char* path;
    int node;
  } cases[] = {{"C:\\RA\\DORINFO3.DEF", 3},
               {"C:\\RA\\DORINFO.DEF", 1},
               {"DORINFO9.DEF", 9},
               {"C:\\RA\\DORINFO0.DEF", 1},
               {"C:\\RA\\DORINFOA.DEF", 1}};
  for (const Case& c : cases) {
    CallerRecord caller;
    SessionState state;
    // The contents are the same for each row, so the node number can only have come from the path
    // argument.
    ASSERT_TRUE(ParseDorinfoDef(testing::Dorinfo3Def(), c.path, kNow, caller, state).ok());
    EXPECT_EQ(caller.nodeNumber, c.node) << c.path;
  }
}

// The rows hold the ends of three descending runs: '0' to '9' give 62 to 53, 'A' to 'Z' give 52 to
// 27, and 'a' to 'z' give 26 to 1. For example 'Z' is 52 - 25 = 27. A character outside the runs,
// such as '#', gives 63.
TEST(GtuserTest, SecurityCharacters) {
  struct Case {
    char code;
    int level;
  } cases[] = {{'0', 62}, {'9', 53}, {'A', 52}, {'Z', 27}, {'a', 26}, {'z', 1}, {'#', 63}};
  for (const Case& c : cases) {
    CallerRecord caller;
    SessionState state;
    // The security character comes first, then the name, speed, graphics word, date, two numbers,
    // a further word and the logon time. The fields are told apart by their place, so keep the
    // order when editing this line.
    std::string line = std::string(1, c.code) + " JOHN ; LOCAL MONO 01-31-94  60 90 X 21:07";
    ASSERT_TRUE(ParseGtuserBbs(line, kNow, caller, state).ok());
    EXPECT_EQ(caller.securityLevel, c.level) << c.code;
    // A lone ";" in place of the last name is read as one blank, not as an empty string.
    EXPECT_EQ(caller.lastName, " ");
    EXPECT_EQ(caller.connectSpeed, "LOCAL");
    EXPECT_TRUE(state.localMode);
    EXPECT_FALSE(state.colorOn);
  }
}

// Logon at 23:55 and a clock of 00:05 are 10 minutes apart, so 60 - 10 = 50 minutes remain.
// Subtracting the minutes of the day without regard to midnight would give 5 - 1435 = -1430 and
// leave far too much time. The 60 is the second of the two numbers in the line; the 90 before it
// is not the one counted down.
TEST(GtuserTest, TimeLeftCountsFromALogonBeforeMidnight) {
  CallerRecord caller;
  SessionState state;
  // The day after the date in the line, five minutes past midnight.
  platform::DateTime afterMidnight{1994, 2, 1, 0, 5, 0, 0};
  ASSERT_TRUE(
      ParseGtuserBbs("A JOHN DOE 2400 ANSI 01-31-94  90 60 X 23:55", afterMidnight, caller, state)
          .ok());
  EXPECT_EQ(caller.timeAllowed, 50);
}

// The second argument is a limit on the number of lines returned, not a required count: fewer
// lines in the file simply give a shorter list.
TEST(TextLinesTest, LineEndsAndTheEndOfFileMark) {
  // CR LF, LF alone and CR alone each end one line, and a last line without an ending still
  // counts.
  EXPECT_EQ(DropFileLines("A\r\nB\nC\rD", 10), (std::vector<std::string>{"A", "B", "C", "D"}));
  // Byte 0x1A ends the text even in mid-line: "B" before it is kept and the "C" after it is
  // dropped. The literal is split because C is a hex digit and "\x1aC" would be read as one longer
  // escape. The empty line in the middle stays in the list, so later lines keep their numbers.
  EXPECT_EQ(DropFileLines("A\r\n\r\nB\x1a"
                          "C\r\n",
                          10),
            (std::vector<std::string>{"A", "", "B"}));
  // With a limit of 2 the third line is left out without any error.
  EXPECT_EQ(DropFileLines("A\r\nB\r\nC\r\n", 2), (std::vector<std::string>{"A", "B"}));
  // An empty file has no lines at all, rather than one empty line.
  EXPECT_TRUE(DropFileLines("", 5).empty());
}

TEST(ReadDropFileTest, MissingFilesFailWithTheirPositionNumbers) {
  struct Case {
    DropFileType type;
    const char* path;
    int position;
  } cases[] = {{DropFileType::kCallinfoBbs, "C:\\X\\CALLINFO.BBS", 20},
               {DropFileType::kDoorSys, "C:\\X\\DOOR.SYS", 30},
               {DropFileType::kDorinfoDef, "C:\\X\\DORINFO1.DEF", 40},
               {DropFileType::kGtuserBbs, "C:\\X\\GTUSER.BBS", 45},
               {DropFileType::kPcboardSys, "C:\\X\\PCBOARD.SYS", 50},
               {DropFileType::kTribbsSys, "C:\\X\\TRIBBS.SYS", 73},
               {DropFileType::kSfdoorsDat, "C:\\X\\SFDOORS.DAT", 120},
               {DropFileType::kUserinfoDat, "C:\\X\\USERINFO.DAT", 30}};
  // Nothing is written into this directory, so one instance can serve all the rows.
  BbsDirectory bbs;
  for (const Case& c : cases) {
    CallerRecord caller;
    SessionState state;
    auto read = ReadDropFile(bbs.Context(c.path, kNow), c.type, caller, state);
    ASSERT_FALSE(read.ok()) << c.path;
    EXPECT_EQ(read.failure().code, 53) << c.path;
    EXPECT_EQ(read.failure().position, c.position) << c.path;
  }
}

// With DOOR.SYS present the first step succeeds, and the failure moves on to USERINFO.DAT itself,
// which has its own position 75 instead of the 30 seen above.
TEST(ReadDropFileTest, UserinfoWithoutItsOwnFileFailsAtPosition75) {
  BbsDirectory bbs;
  bbs.Write("wwiv/DOOR.SYS", testing::DoorSys52());
  CallerRecord caller;
  SessionState state;
  auto read = ReadDropFile(bbs.Context("C:\\WWIV\\USERINFO.DAT", kNow), DropFileType::kUserinfoDat,
                           caller, state);
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.failure().code, 53);
  EXPECT_EQ(read.failure().position, 75);
}

// Gives each test a directory, a caller record and a session state of its own. Within one test
// they last across calls of Read and are not reset, so a second read starts from whatever the
// first left in the record.
class PcboardFailureTest : public ::testing::Test {
 protected:
  // Uses the fixed clock and the shared record and state, leaving a test to prepare the files and
  // judge the result.
  platform::Result<DropFileRead> Read(DropFileType type, const char* path) {
    return ReadDropFile(bbs_.Context(path, kNow), type, caller_, state_);
  }
  BbsDirectory bbs_;
  CallerRecord caller_;
  SessionState state_;
};

// The five blanks overwrite the connect speed in the record. This is a successful result with a
// value of its own, not a failure, so callers must look at the value before they use the record.
// PCBOARD.DAT and the user file are not written here, so the reader has to stop before it needs
// them.
TEST_F(PcboardFailureTest, EmptyConnectSpeedEndsTheProgramSilently) {
  bbs_.Write("pcb/PCBOARD.SYS", testing::PcboardSys().Text(18, "     "));
  auto read = Read(DropFileType::kPcboardSys, "C:\\PCB\\PCBOARD.SYS");
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(*read, DropFileRead::kEndSilently);
  EXPECT_EQ(caller_.fullName, "");
  // No record may be carried either, since the carried records are what the write-back is rendered
  // from.
  EXPECT_TRUE(caller_.carriedRecords.empty());
}

TEST_F(PcboardFailureTest, MissingOrShortPcboardSysBesideUsersSysIsUnreadable) {
  bbs_.Write("pcb/USERS.SYS", testing::UsersSys(1500));
  auto read = Read(DropFileType::kUsersSys, "C:\\PCB\\USERS.SYS");
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(*read, DropFileRead::kPcboardSysUnreadable);
  // 100 bytes is 28 short of the 128-byte record, so this covers a file that exists but cannot be
  // used.
  bbs_.Write("pcb/PCBOARD.SYS", testing::PcboardSys().str().substr(0, 100));
  read = Read(DropFileType::kUsersSys, "C:\\PCB\\USERS.SYS");
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(*read, DropFileRead::kPcboardSysUnreadable);
}

// Damages one file at a time and repairs it before the next step, because the reader stops at the
// first failure and would never reach the later file.
TEST_F(PcboardFailureTest, DamagedCompanionFilesAreFailuresNotCrashes) {
  bbs_.Write("pcb/PCBOARD.SYS", testing::PcboardSys());
  bbs_.Write("pcb/main/users", testing::PcboardUsers());
  // PCBOARD.DAT of fewer than 119 lines.
  bbs_.Write("pcb/PCBOARD.DAT", CrLfLines({"one", "two"}));
  auto read = Read(DropFileType::kPcboardSys, "C:\\PCB\\PCBOARD.SYS");
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.failure().code, 62);
  // PCBOARD.DAT has no position of its own here: its failure carries 50, the position of the
  // PCBOARD.SYS that led to it.
  EXPECT_EQ(read.failure().position, 50);
  // The caller's record is beyond the end of the user file.
  bbs_.Write("pcb/PCBOARD.DAT", testing::PcboardDat("0"));
  // The fixture's caller has record number 2. Records are 400 bytes long, so 500 bytes hold one
  // whole record and only 100 bytes of the next.
  bbs_.Write("pcb/main/users", std::string(500, 'A'));
  read = Read(DropFileType::kPcboardSys, "C:\\PCB\\PCBOARD.SYS");
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.failure().code, 63);
  // A PCBOARD.SYS shorter than its record.
  bbs_.Write("pcb/PCBOARD.SYS", testing::PcboardSys().str().substr(0, 60));
  // The short PCBOARD.SYS is found before its companions matter, so the user file left damaged by
  // the step above does not change the code.
  read = Read(DropFileType::kPcboardSys, "C:\\PCB\\PCBOARD.SYS");
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.failure().code, 62);
}

// The files a drop file points at are outside data too: a FIFO, a device or a folder named as
// the PCBoard user file is refused at once (failure 75), never waited on or read without end.
// The reader runs in a process of its own, stopped by its PID should it hang.
TEST_F(PcboardFailureTest, AUserFileThatIsNoRegularFileIsRefusedAtOnce) {
  // The place on disk of C:\PCB\MAIN\USERS, the path that the PCBOARD.DAT fixture gives for the
  // user file.
  const std::string users = bbs_.root() + "/pcb/main/users";
  struct Case {
    std::string what;
    // Creates the object at `users` and returns whether that worked, so a failed setup is not
    // mistaken for a refusal by the reader.
    std::function<bool()> make;
  };
  const std::vector<Case> cases{
      {"a FIFO", [&] { return mkfifo(users.c_str(), 0600) == 0; }},
      {"a device", [&] { return symlink("/dev/zero", users.c_str()) == 0; }},
      {"a folder", [&] { return std::filesystem::create_directory(users); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bbs_.Write("pcb/PCBOARD.SYS", testing::PcboardSys());
    bbs_.Write("pcb/PCBOARD.DAT", testing::PcboardDat("0"));
    // Clears what the pass before left, since none of the three can be created over an existing
    // name. For the symbolic link this removes the link and not the device it points to. On the
    // first pass there is nothing to remove, which is no error.
    std::filesystem::remove_all(users);
    // This test writes no ordinary user file, so the parent folder has to be made by hand.
    std::filesystem::create_directories(bbs_.root() + "/pcb/main");
    ASSERT_TRUE(c.make());
    // The child works on its own copy of the fixture, so what it reads into caller_ never comes
    // back; the exit status is its only answer.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      auto read = Read(DropFileType::kPcboardSys, "C:\\PCB\\PCBOARD.SYS");
      // _exit leaves at once, without running destructors or exit handlers, so the child neither
      // tears down the fixture it shares on disk with the parent nor carries on with the test run.
      // Success becomes 0, which the check on the status below rejects.
      _exit(read.ok() ? 0 : read.failure().code);
    }
    int status = 0;
    pid_t ended = 0;
    // At most 1000 polls with 10 ms between them, about 10 seconds. With WNOHANG, waitpid returns
    // 0 while the child is still running, its PID once it has ended and -1 on an error; either of
    // the last two ends the loop.
    for (int i = 0; i < 1000 && ended == 0; ++i) {
      ended = waitpid(child, &status, WNOHANG);
      if (ended == 0) usleep(10000);
    }
    // The kill must come before the blocking waitpid, which would otherwise hang along with the
    // child; the wait then reaps it. `ended` stays 0, so the assertion below still reports the
    // hang.
    if (ended == 0) {
      kill(child, SIGKILL);
      waitpid(child, nullptr, 0);
    }
    ASSERT_EQ(ended, child) << "the reader still waits after 10 seconds";
    // The exit code means something only after a normal exit. A child stopped by a signal, as in a
    // crash, fails here instead.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), platform::failure::kPathFileAccessError);
  }
  // Removes the folder made by the last pass, which the clearing at the top of the loop no longer
  // reaches.
  std::filesystem::remove_all(users);
}

// The only PCBOARD.DAT on disk is the one the setting names, so the read can succeed only by way
// of it. Its "-1" turning the blank sysop flag into "X" confirms that this file was the one used.
TEST_F(PcboardFailureTest, PcbdatNamesPcboardDatElsewhere) {
  bbs_.Write("pcb/PCBOARD.SYS", testing::PcboardSys());
  bbs_.Write("pcb/main/users", testing::PcboardUsers());
  bbs_.Write("etc/node3.dat", testing::PcboardDat("-1"));
  DropFileContext context = bbs_.Context("C:\\PCB\\PCBOARD.SYS", kNow);
  context.pcbdat = "C:\\ETC\\NODE3.DAT";
  ASSERT_TRUE(ReadDropFile(context, DropFileType::kPcboardSys, caller_, state_).ok());
  EXPECT_EQ(caller_.pcbSysopFlag, "X");
  // With no setting the name is derived from the drop file's path: the last three characters,
  // "SYS", give way to "DAT" and the folder stays the same.
  EXPECT_EQ(PcboardDatPath("C:\\PCB\\PCBOARD.SYS", ""), "C:\\PCB\\PCBOARD.DAT");
}

TEST(NumberTest, NumbersTooLargeForTheirFieldAreOverflowFailures) {
  CallerRecord caller;
  SessionState state;
  auto status =
      ParseDoorSys(testing::WithLines(testing::DoorSys52(), {{16, "40000"}}), kNow, caller, state);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.failure().code, 6);
  EXPECT_EQ(status.failure().position, 30);
  // Decimal values round half to even, as the BBS's own numbers do.
  ASSERT_TRUE(ParseDoorSys(testing::WithLines(testing::DoorSys52(), {{15, "30.5"}, {16, "  7x"}}),
                           kNow, caller, state)
                  .ok());
  // 30.5 lies halfway between 30 and 31 and goes to the even one, 30; rounding halves up would
  // give 31.
  EXPECT_EQ(caller.securityLevel, 30);
  // Leading blanks are skipped and the number ends at the first character that cannot belong to
  // it, so "  7x" is 7 and no error.
  EXPECT_EQ(caller.timesOn, 7);
}

// Type 1 with handle 4 is taken as it stands and is not local. Each refusal below changes one
// thing: a type beyond 2, a negative handle, or an empty one. The local type 0 is covered in the
// reader table, where its handle becomes -1.
TEST(Door32Test, CommTypesAndHandles) {
  CallerRecord caller;
  SessionState state;
  ASSERT_TRUE(ParseDoor32Sys(testing::Door32Sys("1", "4"), kNow, caller, state).ok());
  EXPECT_EQ(state.door32CommType, 1);
  EXPECT_EQ(state.door32Handle, 4);
  EXPECT_FALSE(state.localMode);
  // Only failure as such is checked for these three, not its code or position, so the record and
  // state can be reused from the successful read.
  EXPECT_FALSE(ParseDoor32Sys(testing::Door32Sys("3", "4"), kNow, caller, state).ok());
  EXPECT_FALSE(ParseDoor32Sys(testing::Door32Sys("2", "-5"), kNow, caller, state).ok());
  EXPECT_FALSE(ParseDoor32Sys(testing::Door32Sys("2", ""), kNow, caller, state).ok());
}

}  // namespace
}  // namespace portico
