// SFDOORS.DAT line by line: the field list, then the lines read or written differently.
#include "door/portico/dropfiles/sfdoors.h"

#include <cstdint>

#include "door/portico/dropfiles/dropfileio.h"
#include "door/portico/dropfiles/textfields.h"
#include "door/portico/failurepositions.h"
#include "platform/numbers.h"
#include "platform/text.h"

namespace portico {
namespace {

using platform::textValue;
using platform::UpperCase;
using namespace dropfiles;

constexpr int kPosition = position::kSfdoorsDat;
constexpr int kLineCount = 33;

template <class Caller, class Io>
void SfdoorsFields(Caller& c, Io& io) {
  io.Number(1, c.recordNumber);
  io.Text(2, c.fullName);
  io.Text(3, c.password);
  io.Text(4, c.firstName);
  io.Number(6, c.comPort);
  io.CarriedNumber32(8);
  io.Carried(9);
  io.Carried(10);
  io.Number(11, c.securityLevel);
  io.Number(12, c.uploads);
  io.Number(13, c.downloads);
  io.CarriedNumber16(14);
  io.CarriedNumber32(15);
  io.CarriedNumber32(16);
  for (int n : {17, 18, 19, 20, 22, 23, 33}) io.Carried(n);
  io.Number(24, c.nodeNumber);
  io.CarriedNumber32(25);
  io.Number(26, c.filesToday);
  io.Number(27, c.maxDailyDownloadK);
  io.Number(28, c.dailyDownloadK);
  io.Number(29, c.kUploaded);
  io.Number(30, c.kDownloaded);
  io.Text(31, c.homePhone);
  io.Text(32, c.city);
}

bool Matches(std::string_view upperPath) { return upperPath.ends_with("SFDOORS.DAT"); }

platform::Result<DropFileRead> Read(const DropFileContext& context, CallerRecord& caller,
                                    SessionState& state) {
  return ReadTextDropFile(context, kPosition, [&](std::string_view bytes) {
    return ParseSfdoorsDat(bytes, context.now, caller, state);
  });
}

platform::Status WriteBack(const DropFileContext& context, const CallerRecord& caller,
                           const SessionState& state) {
  return ReplaceTextFile(context, context.dropFilePath, RenderSfdoorsDat(caller, state), kPosition);
}

}  // namespace

const DropFileFormat kSfdoorsDatFormat = {
    .type = DropFileType::kSfdoorsDat,
    .name = "SFDOORS.DAT",
    .position = kPosition,
    .matches = Matches,
    .read = Read,
    .writeBack = WriteBack,
};

platform::Status ParseSfdoorsDat(std::string_view bytes, const platform::DateTime& now,
                                 CallerRecord& caller, SessionState& state) {
  Lines lines(bytes, kLineCount, true, kPosition);
  StartCarrying(caller, lines);
  state.dropFileType = DropFileType::kSfdoorsDat;
  state.localDisplay = true;
  caller.lastDateOn = platform::ShortDateText(now);
  SetLogonNow(now, caller);
  caller.timesOn = 1;
  LineReader reader(lines, caller);
  SfdoorsFields(caller, reader);

  caller.connectSpeed = textValue(lines[5]) != 0 ? lines[5] : "LOCAL";
  caller.timeAllowed = lines.Int16(7);
  if (UpperCase(lines[10]) == "TRUE") {
    state.ansiOn = true;
    state.colorOn = true;
  }
  // Line 15 is the logon time in seconds of the day.
  int32_t logonSeconds = lines.Int32(15);
  caller.logonTime =
      std::to_string(logonSeconds / 3600) + ":" + std::to_string(logonSeconds % 3600 / 60);
  caller.errorCorrected = UpperCase(lines[21]) == "TRUE" ? 1 : 0;
  return lines.status();
}

std::string RenderSfdoorsDat(const CallerRecord& caller, const SessionState& state) {
  TextFile file(kLineCount);
  LineWriter writer(file, caller);
  SfdoorsFields(caller, writer);

  file.Set(5, caller.connectSpeed == "LOCAL" ? "0" : caller.connectSpeed);
  file.Set(7, state.timeLeft);
  file.Set(21, caller.errorCorrected == 1 ? "TRUE" : "FALSE");
  if (CarriedLine(caller, 33).empty()) file.EndAfter(32);
  return file.Bytes();
}

}  // namespace portico
