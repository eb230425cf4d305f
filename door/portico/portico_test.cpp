#include "door/portico/portico.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "door/portico/callerrecord.h"
#include "door/portico/display.h"
#include "door/portico/portico_testing.h"
#include "door/portico/readinput.h"
#include "door/portico/sessionstate.h"
#include "platform/callercharset.h"
#include "platform/cellbuffer.h"
#include "platform/clock_testing.h"
#include "platform/commport.h"
#include "platform/files_testing.h"
#include "platform/localconsole.h"
#include "platform/settings.h"
#include "platform/smalldisk_testing.h"
#include "platform/tempdir_testing.h"

namespace portico {
namespace {

using testing::TestDoor;

using platform::testing::ReadTestFile;
using platform::testing::WriteTestFile;

// The last line gets its CR LF too, and an empty list gives empty text.
std::string CrLf(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\r\n";
  return text;
}

// A DOOR.SYS of 31 lines for a caller on COM1 at 38400.
std::string DoorSys(const std::string& port = "COM1:") {
  // Tests depend on the order of these lines: the tenth is the full name, the eighteenth and
  // nineteenth are the time as 3600 seconds and 60 minutes, and the twentieth is the graphics
  // mode. Only the port varies, since that is what decides between a caller and a local session.
  return CrLf(
      {port,       "38400",        "8",           "1",        "38400",    "Y",      "N",   "Y",
       "Y",        "JANE SHOPPER", "SPRINGFIELD", "555-1234", "555-9876", "SECRET", "50",  "12",
       "03-10-94", "3600",         "60",          "GR",       "23",       "N",      "1,2", "1",
       "12-31-99", "42",           "Z",           "3",        "4",        "0",      "9999"});
}

// A door that starts as the BBS starts it: unstarted state, a fresh port, its own directory.
struct StartDoor : TestDoor {
  // The state is replaced before the title and version are set, or they would be wiped again. The
  // port is closed and its carrier signal turned off so that a test can tell that StartSession
  // itself opened the one and enabled the other. The title's trailing blank is part of the
  // farewell texts expected below.
  StartDoor() {
    session.state = SessionState{};
    session.caller = CallerRecord{};
    session.state.doorTitle = "Quillsoft's Storevia ";
    session.state.doorVersion = ".90";
    port.Close();
    port.EnableCarrierSignal(false);
    console.Clear();
  }
  // Used for files the test writes or reads itself; the door is mostly given bare names, which it
  // must find in its working directory.
  std::string Path(const std::string& name) const { return directory.path() + "/" + name; }
  // Writes the four lines every configuration has: drop file path, BBS name and the two parts of
  // the sysop's name. The blanks around the first two are deliberate, since the session must hold
  // them trimmed. `more` adds the port and node lines that follow for GTUSER.BBS.
  void Configure(const std::string& dropPath, std::vector<std::string> more = {}) {
    std::vector<std::string> lines = {"  " + dropPath + "  ", " The Mall BBS ", "Sam", "Sysop"};
    lines.insert(lines.end(), more.begin(), more.end());
    WriteTestFile(Path("door.cfg"), CrLf(lines));
  }
  // Replaces the whole list. One element may hold several words, as when a BBS passes its tail as
  // a single argument.
  void Arguments(std::vector<std::string> arguments) {
    session.machine.arguments = std::move(arguments);
  }
  // Tests that expect no failure compare this with empty text, so a log that was never created has
  // to read as empty.
  std::string ErrorLog() const { return ReadTestFile(Path("PORTICO.ERR")); }
  // Opens of the port by the session (the fixture opened it once before).
  int opens() const { return port.openCount() - 1; }
};

// The word counts in either case, at any position and inside a single argument holding the whole
// tail. missing.cfg does not exist, so a start that tried to read it before noticing LOCAL would
// end with error 53 instead of returning.
TEST(StartSession, LocalTestSessionWhereverLocalStands) {
  for (const auto& arguments :
       std::vector<std::vector<std::string>>{{"LOCAL"},
                                             {"missing.cfg", "local"},
                                             {"missing.cfg", "/FD", "LOCAL"},
                                             {"missing.cfg LOCAL"}}) {
    StartDoor door;
    door.Arguments(arguments);
    StartSession(door.session);
    const auto& caller = door.session.caller;
    const auto& state = door.session.state;
    EXPECT_EQ(caller.fullName, "SysOp");
    EXPECT_EQ(caller.firstName, "SysOp");
    EXPECT_EQ(caller.timeAllowed, 999);
    EXPECT_EQ(caller.bbsName, "Local");
    EXPECT_EQ(caller.logonTime, "21:00");
    // Minutes since midnight: 21:00 gives 1260.
    EXPECT_EQ(caller.logonMinute, 21 * 60);
    // Month, day and year as six digits without separators.
    EXPECT_EQ(caller.lastDateOn, "031494");
    EXPECT_EQ(caller.connectSpeed, "LOCAL");
    EXPECT_TRUE(state.localMode && state.ansiOn && state.colorOn && state.started);
    EXPECT_EQ(state.dropFileType, DropFileType::kNone);
    EXPECT_EQ(door.opens(), 0);
    EXPECT_EQ(door.Row(24).substr(0, 16), "1 (LOCAL) SysOp ");
    EXPECT_TRUE(door.Ends([&] { EndSession(door.session, 'Y'); }));
    // Mode 'Y' still shows the farewell in a local session, but on the console alone; no byte may
    // reach the port.
    EXPECT_EQ(door.port.sent(), "");
    EXPECT_NE(door.Row(door.console.cursorRow()).find("Returning you to DOS"), std::string::npos);
    EXPECT_EQ(door.ErrorLog(), "");
  }
}

// The tail is upper-cased, so this path contains LOCAL between slashes. Only a separate word may
// select the test session; here the argument stays a configuration path, and its missing file
// gives error 53 at position 0.
TEST(StartSession, LocalInsidePathsIsNotTheLocalWord) {
  StartDoor door;
  door.Arguments({door.Path("local/door.cfg")});
  EXPECT_TRUE(door.Ends([&] { StartSession(door.session); }));
  EXPECT_FALSE(IsLocalTestSession(door.session));
  EXPECT_EQ(door.ErrorLog().substr(0, 36), "Portico: ERROR #  53  in Line 0  ON ");
}

TEST(StartSession, CommandTailSwitches) {
  struct Case {
    std::vector<std::string> arguments;
    const char* irqVariable;
    int irq;
    bool fossil;
  };
  // /FD wins over an IRQ number wherever both stand, leaving the IRQ at 0. A number is taken after
  // a slash or next to an asterisk, with %IRQ% replaced by its variable first. Half to even makes
  // 4.5 into 4 and 11.5 into 12.
  const Case cases[] = {
      {{"door.cfg", "/FD"}, nullptr, 0, true},
      {{"door.cfg", "/05"}, nullptr, 5, false},
      {{"door.cfg", "/5"}, nullptr, 5, false},
      {{"door.cfg", "/%IRQ%"}, "7", 7, false},
      {{"door.cfg", "*%IRQ%"}, "3", 3, false},
      {{"door.cfg", "/FD", "/04"}, nullptr, 0, true},
      {{"04*door.cfg"}, nullptr, 4, false},
      {{"door.cfg"}, nullptr, 0, false},
      {{"door.cfg /FD /07"}, nullptr, 0, true},  // the BBS may hand the tail over as one word
      // The value of the text, rounded half to even; one that does not fit is no IRQ at all.
      {{"door.cfg", "/%IRQ%"}, " 4.5", 4, false},
      {{"door.cfg", "/%IRQ%"}, "11.5", 12, false},
      {{"door.cfg", "/%IRQ%"}, "99999", 0, false},
  };
  for (const Case& c : cases) {
    StartDoor door;
    door.Configure("door.sys");
    WriteTestFile(door.Path("DOOR.SYS"), DoorSys());
    // The variables come from the session's settings, not from the test process's environment, so
    // cases cannot affect one another.
    if (c.irqVariable) door.session.machine.settings.bbsVariables["IRQ"] = c.irqVariable;
    door.Arguments(c.arguments);
    // The number before the asterisk is read as the IRQ, yet the word as a whole remains the
    // configuration file's name, so the file must exist under that name as well.
    if (c.arguments[0] == "04*door.cfg")
      WriteTestFile(door.Path("04*door.cfg"), ReadTestFile(door.Path("door.cfg")));
    StartSession(door.session);
    EXPECT_EQ(door.session.state.irq, c.irq) << c.arguments.back();
    EXPECT_EQ(door.session.state.fossilMode, c.fossil) << c.arguments.back();
    // The port must be opened with the same values the state holds; a switch parsed after the
    // opening would pass the checks above and fail here.
    EXPECT_EQ(door.port.lastOpen().irq, c.irq);
    EXPECT_EQ(door.port.lastOpen().fossil, c.fossil);
  }
}

TEST(StartSession, CallerSessionFromDoorSys) {
  StartDoor door;
  door.Configure("door.sys");
  WriteTestFile(door.Path("DOOR.SYS"), DoorSys());
  door.Arguments({"door.cfg"});
  StartSession(door.session);
  const auto& caller = door.session.caller;
  EXPECT_EQ(caller.fullName, "JANE SHOPPER");
  EXPECT_EQ(caller.firstName, "JANE");  // from the full name
  EXPECT_EQ(caller.bbsName, "The Mall BBS");
  EXPECT_EQ(caller.sysopName, "Sam Sysop");
  EXPECT_EQ(door.session.state.dropFileType, DropFileType::kDoorSys);
  EXPECT_FALSE(door.session.state.localMode);
  EXPECT_EQ(door.opens(), 1);
  EXPECT_EQ(door.port.lastOpen().portNumber, 1);
  EXPECT_TRUE(door.port.carrierSignalEnabled());
  EXPECT_EQ(door.Row(24).substr(0, 23), "1 (38400) JANE SHOPPER ");
  EXPECT_EQ(door.session.state.timeLeft, 60);

  // The farewell, then DOOR.SYS goes back with the time left.
  DrawStatusLine(door.session);
  // Set by hand so that the farewell takes its coloured, positioned form whatever start-up found
  // out about the caller's terminal.
  door.session.state.ansiOn = true;
  // Ten of the 60 minutes pass, so the drop file must go back with 50 in its minutes line. The
  // seconds line before it keeps the 3600 that was read.
  door.clock.inner().AdvanceSeconds(10 * 60);
  DrawStatusLine(door.session);
  EXPECT_TRUE(door.Ends([&] { EndSession(door.session, 'Y'); }));
  const std::string sent = door.port.sent();
  EXPECT_NE(
      sent.find(
          "\x1b[2;19f\x1b[1;33;40mThank you for using \x1b[0m\x1b[1;31;40mQuillsoft's Storevia "
          "\x1b[0m\x1b[1;33;40m\x1b[0m"),
      std::string::npos)
      << sent;
  EXPECT_NE(
      sent.find(
          "f\x1b[1;36;40mPlease wait while \x1b[0m\x1b[1;35;40mThe Mall BBS\x1b[0m\x1b[1;36;40m "
          "reloads."),
      std::string::npos);
  EXPECT_FALSE(door.port.isOpen());
  const std::string written = ReadTestFile(door.Path("DOOR.SYS"));
  EXPECT_NE(written.find("\r\n03-10-94\r\n3600\r\n50\r\nGR\r\n"), std::string::npos) << written;
  EXPECT_EQ(door.exitCode, 0);
}

// Without ANSI the farewell has no cursor moves or colours, so twenty blanks indent each line
// instead. The lower-case 'y' must work like 'Y'.
TEST(StartSession, PlainCallerFarewellIsPaddedByHand) {
  StartDoor door;
  door.Configure("door.sys");
  WriteTestFile(door.Path("DOOR.SYS"), DoorSys());
  door.Arguments({"door.cfg"});
  StartSession(door.session);
  door.session.state.ansiOn = false;
  // Drops what start-up sent, so that the comparison below covers the farewell alone.
  door.port.TakeSent();
  EXPECT_TRUE(door.Ends([&] { EndSession(door.session, 'y'); }));
  EXPECT_EQ(door.port.sent(),
            "\r\n" + std::string(20, ' ') + "Thank you for using Quillsoft's Storevia \r\n\r\n" +
                std::string(20, ' ') + "Please wait while The Mall BBS reloads. \r\n");
}

// COM0: in the first line makes the session local even though the speed line still says 38400.
// Mode 'N' then ends it without a farewell.
TEST(StartSession, LocalSpeedMeansNoPort) {
  StartDoor door;
  door.Configure("DOOR.SYS");
  WriteTestFile(door.Path("DOOR.SYS"), DoorSys("COM0:"));
  door.Arguments({"door.cfg"});
  StartSession(door.session);
  EXPECT_TRUE(door.session.state.localMode);
  EXPECT_EQ(door.opens(), 0);
  EXPECT_TRUE(door.Ends([&] { EndSession(door.session, 'N'); }));
  EXPECT_EQ(door.port.sent(), "");
}

TEST(StartSession, EnvironmentTokensAndDropFileKinds) {
  struct Case {
    std::string line;
    const char* drive;
    const char* dir;
    std::string path;
    DropFileType type;
  };
  // An unset variable is replaced by nothing, so %PCBDRIVE%%PCBDIR%\PCBOARD.SYS becomes
  // \PCBOARD.SYS. Paths are upper-cased, and the file name alone, without its directory, selects
  // the kind.
  const Case cases[] = {
      {"%PCBDRIVE%%PCBDIR%\\PCBOARD.SYS", "C:", "\\PCB", "C:\\PCB\\PCBOARD.SYS",
       DropFileType::kPcboardSys},
      {"%PCBDRIVE%%PCBDIR%\\PCBOARD.SYS", nullptr, nullptr, "\\PCBOARD.SYS",
       DropFileType::kPcboardSys},
      {"c:\\bbs\\dorinfo2.def", nullptr, nullptr, "C:\\BBS\\DORINFO2.DEF",
       DropFileType::kDorinfoDef},
      {"c:\\bbs\\users.sys", nullptr, nullptr, "C:\\BBS\\USERS.SYS", DropFileType::kUsersSys},
      {"callinfo.bbs", nullptr, nullptr, "CALLINFO.BBS", DropFileType::kCallinfoBbs},
      {"sfdoors.dat", nullptr, nullptr, "SFDOORS.DAT", DropFileType::kSfdoorsDat},
      {"userinfo.dat", nullptr, nullptr, "USERINFO.DAT", DropFileType::kUserinfoDat},
      {"gtuser.bbs", nullptr, nullptr, "GTUSER.BBS", DropFileType::kGtuserBbs},
      {"tribbs.sys", nullptr, nullptr, "TRIBBS.SYS", DropFileType::kTribbsSys},
      {"door32.sys", nullptr, nullptr, "DOOR32.SYS", DropFileType::kDoor32Sys},
  };
  for (const Case& c : cases) {
    StartDoor door;
    if (c.drive) door.session.machine.settings.bbsVariables["PCBDRIVE"] = c.drive;
    if (c.dir) door.session.machine.settings.bbsVariables["PCBDIR"] = c.dir;
    // The extra lines are the port and the node, checked below for GTUSER.BBS, where node -2 turns
    // into 1.
    door.Configure(c.line, {"3", "-2"});
    door.Arguments({"door.cfg"});
    // The path and kind are stored before the file is opened, which is why they can be checked
    // after the failed start.
    EXPECT_TRUE(door.Ends([&] { StartSession(door.session); })) << c.line;  // no such file
    EXPECT_EQ(door.session.state.dropFilePath, c.path);
    EXPECT_EQ(door.session.state.dropFileType, c.type);
    if (c.type != DropFileType::kUsersSys) {  // USERS.SYS without its PCBOARD.SYS ends quietly
      EXPECT_NE(door.ErrorLog().find("Portico: ERROR #  53  in Line"), std::string::npos) << c.line;
      EXPECT_EQ(door.Row(20).substr(19, 14), "File not found");
    }
    if (c.type == DropFileType::kGtuserBbs) {
      EXPECT_EQ(door.session.caller.comPort, 3);
      EXPECT_EQ(door.session.caller.nodeNumber, 1);  // not positive gives 1
    }
  }
}

TEST(StartSession, GtuserPortAndNodeLinesAreWholeNumbers) {
  struct Case {
    std::string port, node;
    int comPort, nodeNumber;
  };
  // Values round half to even, so 2.5 gives 2 and 3.5 gives 4, and a leading number is enough: "7
  // nodes" gives 7. Text without a number, a value too large such as 99999, and a result below 1
  // such as 0.4 rounded to 0 all give 1.
  const Case cases[] = {
      {"2", "4", 2, 4}, {" 2.7", "3.5", 3, 4},     {"2.5", "0.4", 2, 1},
      {"x", "", 1, 1},  {"99999", "-40000", 1, 1}, {"40000.5", "7 nodes", 1, 7},
  };
  for (const Case& c : cases) {
    StartDoor door;
    door.Configure("gtuser.bbs", {c.port, c.node});
    door.Arguments({"door.cfg"});
    EXPECT_TRUE(door.Ends([&] { StartSession(door.session); }));  // no such file
    EXPECT_EQ(door.session.caller.comPort, c.comPort) << c.port;
    EXPECT_EQ(door.session.caller.nodeNumber, c.nodeNumber) << c.node;
  }
}

// DOOR.SYSX begins like a known name, so matching by prefix would accept it. An unknown kind is
// explained on the screen only: nothing is logged and no port is opened.
TEST(StartSession, UnknownDropFileKindEndsWithTheConfigurationLines) {
  StartDoor door;
  door.Configure("c:\\bbs\\door.sysx");
  door.Arguments({"door.cfg"});
  EXPECT_TRUE(door.Ends([&] { StartSession(door.session); }));
  EXPECT_EQ(door.Row(2).substr(0, 21), "Configuration error! ");
  EXPECT_EQ(door.Row(4).substr(0, 28), "DORINFOx.DEF, SFDOORS.DAT, G");
  EXPECT_EQ(door.ErrorLog(), "");
  EXPECT_EQ(door.opens(), 0);
}

TEST(StartSession, NoConfigurationPath) {
  StartDoor door;
  EXPECT_TRUE(door.Ends([&] { StartSession(door.session); }));
  // substr counts from 0 and console columns from 1, so offset 19 is column 20, the column of the
  // cell checked next.
  EXPECT_EQ(door.Row(20).substr(19, 41), "No Configuration file has been specified!");
  EXPECT_EQ(door.console.cells().At(8, 20), (platform::Cell{'#', 207}));  // the top of the E
  EXPECT_EQ(door.exitCode, 0);
}

TEST(StartSession, MissingDropFileIsReported) {
  StartDoor door;
  door.Configure("DOOR.SYS");
  door.Arguments({"door.cfg"});
  std::string shown;
  uint8_t colour = 0;
  // The failure screen replaces this message before the session ends, so the row and its colour
  // are sampled at 3.5 seconds, within the message's four.
  door.clock.At(3.5, [&] {
    shown = door.Row(19);
    colour = door.console.cells().At(19, 20).attr;
  });
  EXPECT_TRUE(door.Ends([&] { StartSession(door.session); }));
  // Four seconds of the reader's line on a cleared screen, then the failure's two.
  EXPECT_EQ(shown, std::string(19, ' ') + "Error reading System File!!" + std::string(34, ' '));
  EXPECT_EQ(colour, platform::MakeAttr(12, 0));
  // The stamp is taken after both waits: 21:00:00 plus 4 plus 2 seconds.
  EXPECT_EQ(door.ErrorLog(), "Portico: ERROR #  53  in Line 30  ON 03-14-1994 AT 21:00:06\r\n");
}

// /FD asks for a FOSSIL driver, and a status of 0 means none answered. The message stays up for
// about five seconds of the test clock before the session ends.
TEST(StartSession, FossilWithoutSignature) {
  StartDoor door;
  door.Configure("DOOR.SYS");
  WriteTestFile(door.Path("DOOR.SYS"), DoorSys());
  door.Arguments({"door.cfg", "/FD"});
  door.port.SetFossilStatus(0);
  EXPECT_TRUE(door.Ends([&] { StartSession(door.session); }));
  EXPECT_EQ(door.Row(10).substr(24, 30), "Fossil driver not initialized!");
  EXPECT_GE(door.clock.waitedMilliseconds(), 4900);
}

TEST(StartSession, Door32SysNamesItsOwnSocket) {
  // ends[0] is the socket the BBS hands to the door, named by number in the drop file; ends[1] is
  // the caller's side.
  int ends[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
  StartDoor door;
  door.session.machine.line = LineChoice::kChosenAtStartUp;  // the real port the drop file names
  door.Configure("door32.sys");
  WriteTestFile(door.Path("door32.sys"),
                CrLf({"2", std::to_string(ends[0]), "115200", "The Mall BBS", "7", "Kim Telnet",
                      "kim", "20", "45", "1", "3"}));
  door.Arguments({"door.cfg"});
  StartSession(door.session);
  ASSERT_NE(door.session.ownedPort, nullptr);
  ASSERT_NE(door.session.charsetPort, nullptr);  // the socket, in the caller's character set
  // Output must pass through the character set layer, which in turn writes to the socket the
  // session owns; a session using the socket directly would skip the conversion.
  EXPECT_EQ(&door.session.port(), door.session.charsetPort.get());
  EXPECT_EQ(&door.session.charsetPort->line(), door.session.ownedPort.get());
  EXPECT_EQ(door.session.caller.nodeNumber, 3);
  PutText(door.session, "Hi ^Kim^", {.row = 2, .col = 1, .markup = true});
  FlushToCaller(door.session);
  char buffer[512];
  // This read blocks, so it relies on FlushToCaller having pushed the text out of the session's
  // buffer.
  const ssize_t got = read(ends[1], buffer, sizeof buffer);
  ASSERT_GT(got, 0);
  // The m is the end of a colour sequence: the carets became a colour change directly before the
  // name.
  EXPECT_NE(std::string(buffer, static_cast<size_t>(got)).find("mKim"), std::string::npos);
  close(ends[1]);  // the caller goes
  // The closed peer is noticed while waiting for input. A lost carrier is an ordinary ending, so
  // it is shown but not logged.
  EXPECT_TRUE(door.Ends([&] {
    ReadInput(door.session, {.echoFg = 10, .promptFg = 11, .row = 5, .col = 1, .echo = true});
  }));
  EXPECT_EQ(door.Row(10).substr(19, 16), "Carrier lost ...");
  EXPECT_EQ(door.ErrorLog(), "");
  EXPECT_NE(fcntl(ends[0], F_GETFD), -1);  // the BBS's socket stays open for the BBS
  close(ends[0]);
}

TEST(FatalError, ShowsTheTextAndLogsTheLine) {
  TestDoor door;
  // The failure stays on screen for two seconds before the log line is written, hence the 21:00:02
  // below.
  EXPECT_TRUE(door.Ends([&] { FatalError(door.session, 53, 30); }));
  EXPECT_EQ(door.Row(20).substr(19, 31), "File not found  Aborting.......");
  EXPECT_EQ(door.console.cells().At(20, 20).attr, platform::MakeAttr(12, 0, true));
  // The text starts at column 20 and "File not found" with its two blanks takes 16 columns, so
  // column 40 lies within "Aborting", which has its own colour.
  EXPECT_EQ(door.console.cells().At(20, 40).attr, platform::MakeAttr(15, 0));
  EXPECT_EQ(door.console.cells().At(8, 20), (platform::Cell{'#', 207}));
  EXPECT_EQ(ReadTestFile(door.directory.path() + "/PORTICO.ERR"),
            "Portico: ERROR #  53  in Line 30  ON 03-14-1994 AT 21:00:02\r\n");
  // The caller hears it too, before the line goes.
  EXPECT_NE(door.port.sent().find("ERROR! File not found  Aborting......."), std::string::npos);
  EXPECT_EQ(door.exitCode, 0);
  // A local key cuts the wait short; the log is appended to.
  door.console.QueueKey('x');
  // The queued key leaves the clock at 21:00:02. The minus sign of -4 takes the place of the blank
  // before the number, giving "Line-4".
  EXPECT_TRUE(door.Ends([&] { FatalError(door.session, 99, -4); }));
  EXPECT_EQ(ReadTestFile(door.directory.path() + "/PORTICO.ERR"),
            "Portico: ERROR #  53  in Line 30  ON 03-14-1994 AT 21:00:02\r\n"
            "Portico: ERROR #  99  in Line-4  ON 03-14-1994 AT 21:00:02\r\n");
  EXPECT_EQ(door.Row(20).substr(19, 15), "Undefined error");
}

TEST(FatalError, LogLineThatCannotBeWrittenGoesToStderr) {
  TestDoor door;
  // Writes to /dev/full fail with a full-disk error, so the log can be opened but not written.
  // Both the failure and the lost log line must then appear on stderr.
  ASSERT_EQ(symlink("/dev/full", (door.directory.path() + "/PORTICO.ERR").c_str()), 0);
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(door.Ends([&] { FatalError(door.session, 61, 7); }));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "ERROR! Disk Full  Aborting....... (error 61 in line 7)\n"
            "PORTICO.ERR could not be written (Disk Full): "
            "Portico: ERROR #  61  in Line 7  ON 03-14-1994 AT 21:00:02\n");
}

// On a disk that fills up the log gets the whole line or nothing of it: no empty log is left
// and no line is cut short, and a line that found no room is said on stderr.
TEST(LogFailure, AFullDiskLeavesTheLogWholeAndTheLineOnStderr) {
  // LogFailure does not wait, so the time is still 21:00:00. The line is 60 characters, 62 bytes
  // with its CR LF.
  const std::string line = "Portico: ERROR #  61  in Line 380  ON 03-14-1994 AT 21:00:00";
  struct Case {
    std::string what;
    size_t logBytes;  // PORTICO.ERR before; 0: none
    size_t leave;     // bytes the disk keeps free
    bool logged;
  };
  // Room is counted in pages of 4096 bytes. A log of 4096 - 20 bytes has 20 left in its page, too
  // few for the 62 needed, while one of 4096 - 200 fits the line even with no page free.
  const std::vector<Case> cases{
      {"no log, no room", 0, 0, false},
      {"a log ending on a page, no room", 4096, 0, false},
      {"a log with room for part of the line", 4096 - 20, 0, false},
      {"a log with room for the line", 4096 - 200, 0, true},
      {"no log, a page free", 0, 4096, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::testing::SmallDisk disk(size_t{1} << 20);
    // Skips the whole test, not just this case, where the small disk cannot be mounted.
    if (!disk.mounted()) GTEST_SKIP() << disk.why();
    const std::string log = disk.path() + "/PORTICO.ERR";
    // The CR LF counts towards logBytes, so the log has exactly the size the case asks for.
    const std::string before = c.logBytes == 0 ? "" : std::string(c.logBytes - 2, 'o') + "\r\n";
    if (c.logBytes > 0) WriteTestFile(log, before);
    ASSERT_TRUE(disk.Fill(c.leave));
    TestDoor door;
    // Only the log goes to the full disk; the door's own directory stays elsewhere.
    door.session.machine.workingDirectory = disk.path();
    ::testing::internal::CaptureStderr();
    LogFailure(door.session, 61, 380);
    const std::string said = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(disk.Free());
    if (c.logged) {
      EXPECT_EQ(ReadTestFile(log), before + line + "\r\n");
      EXPECT_EQ(said, "");
    } else {
      // A log created for a line that then found no room must be gone again, while one that
      // existed before stays.
      EXPECT_EQ(std::filesystem::exists(log), c.logBytes > 0);
      if (c.logBytes > 0) {
        EXPECT_EQ(ReadTestFile(log), before);
      }
      EXPECT_EQ(said, "PORTICO.ERR could not be written (Disk Full): " + line + "\n");
    }
  }
}

// Each control byte becomes one blank, so CR LF leaves two and the escape byte one, with [2J kept
// as plain text. A detail can therefore neither start a new log line nor act on a terminal that
// shows the log.
TEST(LogFailure, ADetailFollowsTheLineOnOneLine) {
  TestDoor door;
  LogFailure(door.session, 70, 396, "wrong password\r\nfor SHOP1\x1b[2J");
  EXPECT_EQ(ReadTestFile(door.directory.path() + "/PORTICO.ERR"),
            "Portico: ERROR #  70  in Line 396  ON 03-14-1994 AT 21:00:00  "
            "wrong password  for SHOP1 [2J\r\n");
}

TEST(FatalError, FailureTexts) {
  EXPECT_EQ(FailureText(53), "File not found");
  EXPECT_EQ(FailureText(61), "Disk Full");
  EXPECT_EQ(FailureText(75), "Path/File access error");
  // Code 8 stands for the codes without a text of their own.
  EXPECT_EQ(FailureText(8), "Undefined error");
  // The date is month first. Date and time parts are padded to two digits, the code and position
  // are not.
  EXPECT_EQ(ErrorLogLine(6, 0, {2001, 12, 3, 4, 5, 6, 0}),
            "Portico: ERROR #  6  in Line 0  ON 12-03-2001 AT 04:05:06");
}

// With no kind of drop file known there is nothing to write back, so the write error is shown. The
// port must be released all the same, and mode 'N' keeps the caller's line silent.
TEST(EndSession, WithoutDropFileShowsTheWriteError) {
  TestDoor door;
  door.session.state.dropFileType = DropFileType::kNone;
  EXPECT_TRUE(door.Ends([&] { EndSession(door.session, 'N'); }));
  EXPECT_EQ(door.Row(20).substr(19, 27), "Error writing System File!!");
  EXPECT_EQ(door.port.sent(), "");
  EXPECT_FALSE(door.port.isOpen());
}

}  // namespace
}  // namespace portico
