// Drop files of every format as the BBS programs write them, for the reader and write-back tests.
#pragma once

#include <string>

#include "door/portico/dropfiles/dropfiles_testing.h"

namespace portico::testing {

inline std::string DoorSys52() {
  return CrLfLines({"COM2:",
                    "19200",
                    "8",
                    "3",
                    "38400",
                    "Y",
                    "N",
                    "Y",
                    "N",
                    "JOHN DOE",
                    "SPRINGFIELD, IL",
                    "217-555-1212",
                    "217-555-3434",
                    "SECRET",
                    "30",
                    "120",
                    "01/31/94",
                    "3600",
                    "60",
                    "gr",
                    "24",
                    "Y",
                    "1,2,3",
                    "2",
                    "12/31/99",
                    "42",
                    "Z",
                    "5",
                    "10",
                    "100",
                    "1000",
                    "05/06/70",
                    "C:\\PCB\\",
                    "C:\\PCB\\GEN\\",
                    "JANE SYSOP",
                    "JD",
                    "00:00",
                    "Y",
                    "N",
                    "Y",
                    "7",
                    "0",
                    "01/30/94",
                    "21:07",
                    "18:30",
                    "9999",
                    "2",
                    "500",
                    "1200",
                    "A COMMENT",
                    "4",
                    "77"});
}

// The 31-line form of a local call.
inline std::string DoorSys31Local() {
  return CrLfLines({"COM0:",
                    "2400",
                    "8",
                    "1",
                    "2400",
                    "Y",
                    "N",
                    "N",
                    "N",
                    "JOHN DOE",
                    "SPRINGFIELD, IL",
                    "217-555-1212",
                    "217-555-3434",
                    "SECRET",
                    "30",
                    "120",
                    "01/31/94",
                    "3600",
                    "60",
                    "NG",
                    "24",
                    "N",
                    "1",
                    "0",
                    "12/31/99",
                    "42",
                    "Z",
                    "5",
                    "10",
                    "100",
                    "1000"});
}

inline std::string CallinfoBbs() {
  return CrLfLines({"JOHN DOE",
                    "3",
                    "SPRINGFIELD, IL",
                    "30",
                    "60",
                    "COLOR",
                    "SECRET",
                    "42",
                    "12",
                    "1",
                    "21:07 01/31/94",
                    "1,2,3",
                    "2",
                    "1000",
                    "100",
                    "77",
                    "217-555-1212",
                    "01/30/94 18:30",
                    "Y",
                    "Z",
                    "01/30/94",
                    "120",
                    "24",
                    "0",
                    "5",
                    "10",
                    "0",
                    "REMOTE",
                    "COM2",
                    "05/06/70",
                    "38400",
                    "0",
                    "USR MNP",
                    "N",
                    "3",
                    "X"});
}

// A local call written by an older BBS: 30 lines only, speed code 5.
inline std::string CallinfoBbs30Local() {
  return CrLfLines({"SYSOP",
                    "5",
                    "SPRINGFIELD, IL",
                    "110",
                    "999",
                    "MONO",
                    "SECRET",
                    "1",
                    "0",
                    "1",
                    "08:00",
                    "1",
                    "0",
                    "1000",
                    "0",
                    "0",
                    "217-555-1212",
                    "01/30/94",
                    "Y",
                    "Z",
                    "01/30/94",
                    "12",
                    "24",
                    "0",
                    "0",
                    "0",
                    "0",
                    "LOCAL",
                    "COM0",
                    "05/06/70"});
}

inline std::string Dorinfo3Def() {
  return CrLfLines({"THE SPRINGFIELD BBS", "JANE", "SYSOP", "COM2", "19200 BAUD,N,8,1", "0", "JOHN",
                    "DOE", "SPRINGFIELD, IL", "1", "30", "60", "-1"});
}

inline std::string Dorinfo1DefLocal() {
  return CrLfLines({"THE SPRINGFIELD BBS", "JANE", "SYSOP", "COM0", "0 BAUD,N,8,1", "0", "JANE",
                    "SYSOP", "SPRINGFIELD, IL", "0", "110", "5"});
}

inline std::string SfdoorsDat() {
  return CrLfLines({"42",
                    "JOHN DOE",
                    "SECRET",
                    "JOHN",
                    "19200",
                    "2",
                    "60",
                    "3600",
                    "C:\\SF\\",
                    "TRUE",
                    "30",
                    "5",
                    "10",
                    "1000",
                    "76020",
                    "60",
                    "FALSE",
                    "FALSE",
                    "FALSE",
                    "0",
                    "TRUE",
                    "0",
                    "0",
                    "3",
                    "100",
                    "2",
                    "1000",
                    "100",
                    "500",
                    "1200",
                    "217-555-1212",
                    "SPRINGFIELD, IL",
                    "01-30-94"});
}

inline std::string UserinfoDat() {
  return CrLfLines({"JANE ROE", "2400", "X", "Y", "Y", "20:15:00", "N", "30", "Z", "0", "5", "ANSI",
                    "24", "N", "N", "N", "1000", "100", "01/29/94"});
}

inline std::string GtuserBbs() {
  return CrLfLines({"0 JOHN DOE 2400,19200 ANSI 01-31-94  60 90 X 21:07"});
}

inline std::string TribbsSys() {
  return CrLfLines({"42", "JOHN DOE", "SECRET", "30", "Y", "Y", "60", "217-555-1212",
                    "SPRINGFIELD, IL", "05/06/70", "3", "2", "0", "0", "Y", "N",
                    "THE SPRINGFIELD BBS", "JANE SYSOP"});
}

inline std::string Door32Sys(std::string_view commType, std::string_view handle) {
  return CrLfLines({commType, handle, "38400", "Mystic BBS 1.12", "42", "John Doe", "Johnny", "30",
                    "60", "1", "3"});
}

// PCBOARD.SYS of a remote caller: graphics, error-correcting, node 3 on COM2.
inline RecordBytes PcboardSys() {
  RecordBytes record(128, ' ');
  record.Text(0, "-1").Text(2, " 0").Text(4, "-1").Text(6, " 0").Text(8, " ").Text(9, "-1");
  record.Text(11, "Y").Text(12, "C").Text(13, "38400").Text(18, "19200").Word(23, 2);
  record.Text(25, "JOHN").Text(40, "SECRET").Word(52, 1267).Word(54, 12).Text(56, "21:07");
  record.Word(61, 60).Word(63, 100).Text(65, "1").Text(80, " EN ").Text(84, "JOHN DOE");
  record.Word(109, 45).Byte(111, 3).Text(125, "2");
  return record;
}

// PCBOARD.DAT: 119 lines, line 29 the user file, line 78 the exit-after-caller switch.
inline std::string PcboardDat(std::string_view exitAfterCaller) {
  std::string text;
  for (int n = 1; n <= 120; ++n) {
    if (n == 29) {
      text += "C:\\PCB\\MAIN\\USERS";
    } else if (n == 78) {
      text += exitAfterCaller;
    } else {
      text += "line " + std::to_string(n);
    }
    text += "\r\n";
  }
  return text;
}

// The caller's record of the PCBoard user file over a pattern that shows any stray write.
inline RecordBytes PcboardUser() {
  RecordBytes record(400, ' ');
  for (size_t i = 0; i < 400; ++i) record.Byte(i, static_cast<int>(i % 251));
  record.Text(0, "JOHN DOE                 ").Text(25, "SPRINGFIELD, IL         ");
  record.Text(61, "217-555-3434 ").Text(74, "217-555-1212 ").Text(87, "940131").Text(98, "Y");
  record.Text(99, "Z").Text(101, "940130").Byte(107, 30).Word(108, 120).Byte(110, 24);
  record.Word(111, 5).Word(113, 10).Text(123, "A COMMENT                     ").Word(183, 500);
  record.Text(185, "991231");
  return record;
}

// The user file: another caller's record 1, then the caller's record 2.
inline std::string PcboardUsers() { return std::string(400, 'A') + PcboardUser().str(); }

// USERS.SYS record 1: version 1500 or later has the alias.
inline RecordBytes UsersSys(int version) {
  bool longLayout = version >= 1500;
  RecordBytes record(longLayout ? 285 : 258, '\0');
  record.Word(0, version).Text(40, "JOHN DOE").Text(66, "SPRINGFIELD, IL").Text(91, "SECRET");
  record.Text(104, "217-555-3434").Text(118, "217-555-1212").Byte(134, 'x').Byte(140, 1);
  record.Text(141, "Z").Word(145, 30).Word(147, 120).Byte(149, 24).Word(150, 5).Word(152, 10);
  record.Text(158, "A COMMENT").Word(220, 500).Word(222, 1).DoubleWord(254, 77);
  if (longLayout) record.Text(258, "1").Text(259, "JOHNNY");
  return record;
}

}  // namespace portico::testing
