// TRIBBS.SYS line by line: the field list, then the lines read or written differently.
#include "door/portico/dropfiles/tribbs.h"

#include "door/portico/dropfiles/dropfileio.h"
#include "door/portico/dropfiles/textfields.h"
#include "door/portico/failurepositions.h"
#include "platform/text.h"

namespace portico {
namespace {

using platform::Trim;
using namespace dropfiles;

constexpr int kPosition = position::kTribbsSys;
constexpr int kLineCount = 18;

template <class Caller, class Io>
void TribbsFields(Caller& c, Io& io) {
  io.Number(1, c.recordNumber);
  io.Text(2, c.fullName);
  io.Text(3, c.password);
  io.Number(4, c.securityLevel);
  io.Text(5, c.expertMode);
  io.Text(8, c.homePhone);
  io.Text(9, c.city);
  io.Text(10, c.birthDate);
  io.Number(11, c.nodeNumber);
  io.Number(12, c.comPort);
  io.Carried(15);
  io.Carried(17);
  io.Text(18, c.sysopName);
}

bool Matches(std::string_view upperPath) { return upperPath.ends_with("TRIBBS.SYS"); }

platform::Result<DropFileRead> Read(const DropFileContext& context, CallerRecord& caller,
                                    SessionState& state) {
  return ReadTextDropFile(context, kPosition, [&](std::string_view bytes) {
    return ParseTribbsSys(bytes, context.now, caller, state);
  });
}

platform::Status WriteBack(const DropFileContext& context, const CallerRecord& caller,
                           const SessionState& state) {
  return ReplaceTextFile(context, context.dropFilePath, RenderTribbsSys(caller, state), kPosition);
}

}  // namespace

const DropFileFormat kTribbsSysFormat = {
    .type = DropFileType::kTribbsSys,
    .name = "TRIBBS.SYS",
    .position = kPosition,
    .matches = Matches,
    .read = Read,
    .writeBack = WriteBack,
};

platform::Status ParseTribbsSys(std::string_view bytes, const platform::DateTime& now,
                                CallerRecord& caller, SessionState& state) {
  Lines lines(bytes, kLineCount, false, kPosition);
  StartCarrying(caller, lines);
  state.dropFileType = DropFileType::kTribbsSys;
  LineReader reader(lines, caller);
  TribbsFields(caller, reader);

  caller.firstName = caller.fullName.substr(0, caller.fullName.find(' '));
  caller.expertMode = Trim(caller.expertMode);
  state.ansiOn = Trim(lines[6]) == "Y";
  caller.timeAllowed = lines.Int16(7);
  caller.connectSpeed = lines[13] == "0" ? "LOCAL" : lines[13];
  caller.lockedSpeed = lines[14] == "0" ? caller.connectSpeed : lines[14];
  caller.errorCorrected = Trim(lines[16]) == "Y" ? -1 : 0;
  caller.sysopName = Trim(caller.sysopName);
  size_t blank = caller.sysopName.find(' ');
  caller.sysopFirstName = caller.sysopName.substr(0, blank);
  caller.sysopLastName = blank == std::string::npos ? "" : caller.sysopName.substr(blank + 1);
  state.localDisplay = true;
  SetLogonNow(now, caller);
  caller.timesOn = 1;
  caller.lastDateOn = "01-01-80";
  return lines.status();
}

std::string RenderTribbsSys(const CallerRecord& caller, const SessionState& state) {
  TextFile file(kLineCount);
  LineWriter writer(file, caller);
  TribbsFields(caller, writer);

  file.Set(6, YesNo(state.ansiOn));
  file.Set(7, state.timeLeft);
  file.Set(13, caller.connectSpeed == "LOCAL" ? "0" : caller.connectSpeed);
  file.Set(14, caller.lockedSpeed == "LOCAL" ? "0" : caller.lockedSpeed);
  file.Set(16, YesNo(caller.errorCorrected == -1));
  return file.Bytes();
}

}  // namespace portico
