// DOOR.SYS line by line: the field list, then the lines read or written differently.
#include "door/portico/dropfiles/doorsys.h"

#include <algorithm>

#include "door/portico/dropfields.h"
#include "door/portico/dropfiles/dropfileio.h"
#include "door/portico/dropfiles/textfields.h"
#include "door/portico/failurepositions.h"
#include "platform/text.h"

namespace portico {
namespace {

using dropfields::Mid;
using dropfields::Right;
using platform::UpperCase;
using namespace dropfiles;

constexpr int kPosition = position::kDoorSys;
constexpr int kLineCount = 52;

template <class Caller, class Io>
void DoorSysFields(Caller& c, Io& io) {
  io.Text(1, c.comPortText);
  io.Carried(2);
  io.CarriedNumber16(3);
  io.Number(4, c.nodeNumber);
  io.Text(5, c.lockedSpeed);
  io.YesFlag(7, c.printerOn);
  io.YesFlag(8, c.pageBell);
  io.YesFlag(9, c.callerAlarm);
  io.Text(10, c.fullName);
  io.Text(11, c.city);
  io.Text(12, c.homePhone);
  io.Text(13, c.workPhone);
  io.Text(14, c.password);
  io.Number(15, c.securityLevel);
  io.Number(16, c.timesOn);
  io.Carried(18);
  io.Text(20, c.graphicsText);
  io.Number(21, c.pageLength);
  io.Text(22, c.expertMode);
  io.Text(23, c.conferences);
  io.Text(25, c.expirationDate);
  io.Number(26, c.recordNumber);
  io.Text(27, c.protocol);
  io.Number(28, c.uploads);
  io.Number(29, c.downloads);
  io.Number(30, c.dailyDownloadK);
  io.Number(31, c.maxDailyDownloadK);
  io.Text(32, c.birthDate);
  for (int n : {33, 34, 35, 37, 39, 40, 45}) io.Carried(n);
  io.Text(36, c.alias);
  io.YesIsOne(38, c.errorCorrected);
  io.Number(41, c.defaultColour);
  io.Number(42, c.timeCredits);
  io.Text(43, c.lastScanDate);
  io.Text(44, c.logonTime);
  io.Number(46, c.maxDailyFiles);
  io.Number(47, c.filesToday);
  io.Number(48, c.kUploaded);
  io.Number(49, c.kDownloaded);
  io.Text(50, c.comment);
  io.Number(51, c.doorsOpened);
  io.Number(52, c.messagesLeft);
}

bool Matches(std::string_view upperPath) { return upperPath.ends_with("DOOR.SYS"); }

platform::Result<DropFileRead> Read(const DropFileContext& context, CallerRecord& caller,
                                    SessionState& state) {
  return ReadTextDropFile(context, kPosition, [&](std::string_view bytes) {
    return ParseDoorSys(bytes, context.now, caller, state);
  });
}

platform::Status WriteBack(const DropFileContext& context, const CallerRecord& caller,
                           const SessionState& state) {
  return ReplaceTextFile(context, context.dropFilePath, RenderDoorSys(caller, state), kPosition);
}

}  // namespace

const DropFileFormat kDoorSysFormat = {
    .type = DropFileType::kDoorSys,
    .name = "DOOR.SYS",
    .position = kPosition,
    .matches = Matches,
    .read = Read,
    .writeBack = WriteBack,
};

platform::Status ParseDoorSys(std::string_view bytes, const platform::DateTime& now,
                              CallerRecord& caller, SessionState& state) {
  Lines lines(bytes, kLineCount, true, kPosition);
  StartCarrying(caller, lines);
  state.dropFileType = DropFileType::kDoorSys;
  LineReader reader(lines, caller);
  DoorSysFields(caller, reader);

  if (UpperCase(caller.comPortText) == "LOCAL") caller.comPortText = "COM0:";
  caller.connectSpeed = lines[2];
  ApplyPortText(caller, state);
  state.localDisplay = lines[6] == "Y";
  const std::string& lastCall = lines[17];
  caller.lastDateOn =
      lastCall.empty() ? ""
                       : Mid(lastCall, 1, 2) + "-" + Mid(lastCall, 4, 2) + "-" + Right(lastCall, 2);
  caller.timeAllowed = lines.Int16(19);
  caller.graphicsText = UpperCase(caller.graphicsText);
  state.colorOn = caller.graphicsText == "GR" || caller.graphicsText == "RIP";
  caller.conferenceArea = lines[24];
  caller.logonMinute = MinuteOfText(caller.logonTime);
  if (caller.logonTime.empty()) SetLogonNow(now, caller);
  return lines.status();
}

std::string RenderDoorSys(const CallerRecord& caller, const SessionState& state) {
  TextFile file(kLineCount);
  LineWriter writer(file, caller);
  DoorSysFields(caller, writer);

  file.Set(6, YesNo(state.localDisplay));
  file.Set(17, caller.lastDateOn);
  file.Set(19, state.timeLeft);
  const std::string& area = caller.conferenceArea;
  file.Set(24, area.substr(std::min(area.size(), area.find_first_not_of(' '))));
  // The short forms of the file end after line 32 or 33. A long file with those lines empty
  // keeps its later lines: the BBS reads them back.
  if (CarriedLine(caller, 33).empty() && caller.linesRead <= 33) {
    file.EndAfter(32);
  } else if (CarriedLine(caller, 34).empty() && caller.linesRead <= 34) {
    file.EndAfter(33);
  }
  return file.Bytes();
}

}  // namespace portico
