// CALLINFO.BBS line by line: the field list, then the lines read or written differently.
#include "door/portico/dropfiles/callinfo.h"

#include <algorithm>
#include <cstdint>

#include "door/portico/dropfields.h"
#include "door/portico/dropfiles/dropfileio.h"
#include "door/portico/dropfiles/textfields.h"
#include "door/portico/failurepositions.h"
#include "platform/text.h"

namespace portico {
namespace {

using dropfields::Left;
using platform::UpperCase;
using namespace dropfiles;

constexpr int kPosition = position::kCallinfoBbs;
constexpr int kLineCount = 36;

struct SpeedCode {
  std::string_view speed;
  std::string_view code;
};
// Line 2 holds a code for the common speeds; other speeds are written as they are.
constexpr SpeedCode kSpeedCodes[] = {
    {.speed = "2400", .code = "0"},  {.speed = "300", .code = "1"},
    {.speed = "1200", .code = "2"},  {.speed = "9600", .code = "3"},
    {.speed = "19200", .code = "4"}, {.speed = "LOCAL", .code = "5"},
};

template <class Caller, class Io>
void CallinfoFields(Caller& c, Io& io) {
  io.Text(1, c.fullName);
  io.Text(3, c.city);
  io.Number(4, c.securityLevel);
  io.Text(6, c.graphicsText);
  io.Text(7, c.password);
  io.Number(8, c.recordNumber);
  io.Number(9, c.minutesUsed);
  io.Carried(10);
  io.Carried(11);
  io.Text(12, c.conferences);
  io.Number(13, c.filesToday);
  io.Number(14, c.maxDailyDownloadK);
  io.Number(15, c.dailyDownloadK);
  io.CarriedNumber32(16);
  io.Text(17, c.homePhone);
  io.Carried(18);
  io.Text(19, c.expertMode);
  io.Text(20, c.protocol);
  io.Text(21, c.lastScanDate);
  io.Number(22, c.timesOn);
  io.Number(23, c.pageLength);
  io.Carried(24);
  io.Number(25, c.uploads);
  io.Number(26, c.downloads);
  for (int n : {27, 28, 32, 33, 34, 36}) io.Carried(n);
  io.Text(29, c.comPortText);
  io.Text(30, c.birthDate);
  io.TextIfPresent(31, c.lockedSpeed);
}

bool Matches(std::string_view upperPath) { return upperPath.ends_with("CALLINFO.BBS"); }

platform::Result<DropFileRead> Read(const DropFileContext& context, CallerRecord& caller,
                                    SessionState& state) {
  return ReadTextDropFile(context, kPosition, [&](std::string_view bytes) {
    return ParseCallinfoBbs(bytes, caller, state);
  });
}

platform::Status WriteBack(const DropFileContext& context, const CallerRecord& caller,
                           const SessionState& state) {
  return ReplaceTextFile(context, context.dropFilePath, RenderCallinfoBbs(caller, state),
                         kPosition);
}

}  // namespace

const DropFileFormat kCallinfoBbsFormat = {
    .type = DropFileType::kCallinfoBbs,
    .name = "CALLINFO.BBS",
    .position = kPosition,
    .matches = Matches,
    .read = Read,
    .writeBack = WriteBack,
};

platform::Status ParseCallinfoBbs(std::string_view bytes, CallerRecord& caller,
                                  SessionState& state) {
  Lines lines(bytes, kLineCount, true, kPosition);
  StartCarrying(caller, lines);
  state.dropFileType = DropFileType::kCallinfoBbs;
  LineReader reader(lines, caller);
  CallinfoFields(caller, reader);

  const std::string& code = lines[2];
  caller.connectSpeed = code;
  for (const SpeedCode& known : kSpeedCodes) {
    if (code == known.code) caller.connectSpeed = known.speed;
  }
  if (code == "5") state.localMode = true;
  caller.timeAllowed = lines.Int16(5);
  state.colorOn = caller.graphicsText == "COLOR";
  caller.logonTime = Left(lines[11], 5);
  caller.logonMinute = MinuteOfText(caller.logonTime);
  caller.lastDateOn = Left(lines[18], 8);
  std::replace(caller.lastDateOn.begin(), caller.lastDateOn.end(), '/', '-');
  if (UpperCase(lines[28]) == "LOCAL") {
    caller.connectSpeed = "LOCAL";
    state.localMode = true;
  }
  ApplyPortText(caller, state);
  if (lines[33].find("MNP") != std::string::npos) caller.errorCorrected = -1;
  caller.nodeNumber = 1;
  if (!lines[35].empty()) caller.nodeNumber = std::max<int16_t>(1, lines.Int16(35));
  state.localDisplay = true;
  return lines.status();
}

std::string RenderCallinfoBbs(const CallerRecord& caller, const SessionState& state) {
  TextFile file(kLineCount);
  LineWriter writer(file, caller);
  CallinfoFields(caller, writer);

  std::string speed = caller.connectSpeed;
  for (const SpeedCode& known : kSpeedCodes) {
    if (speed == known.speed) speed = known.code;
  }
  file.Set(2, speed);
  file.Set(5, state.timeLeft);
  file.Set(35, caller.nodeNumber);
  // Lines the BBS did not write come back empty.
  for (int n = caller.linesRead + 1; n <= kLineCount; ++n) file.Set(n, "");
  return file.Bytes();
}

}  // namespace portico
