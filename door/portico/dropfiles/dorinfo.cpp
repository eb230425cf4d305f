// DORINFOx.DEF line by line: the field list, then the lines read or written differently.
#include "door/portico/dropfiles/dorinfo.h"

#include <algorithm>
#include <cstdint>

#include "door/portico/dropfields.h"
#include "door/portico/dropfiles/dropfileio.h"
#include "door/portico/dropfiles/textfields.h"
#include "door/portico/failurepositions.h"
#include "platform/numbers.h"
#include "platform/text.h"

namespace portico {
namespace {

using dropfields::Mid;
using dropfields::Right;
using platform::textValue;
using namespace dropfiles;

constexpr int kPosition = position::kDorinfoDef;
constexpr int kLineCount = 13;

template <class Caller, class Io>
void DorinfoFields(Caller& c, Io& io) {
  for (int n : {1, 2, 3, 5, 6, 13}) io.Carried(n);
  io.Text(4, c.comPortText);
  io.Text(7, c.firstName);
  io.Text(8, c.lastName);
  io.Text(9, c.city);
  io.Text(10, c.graphicsText);
  io.SignedNumber(11, c.securityLevel);
}

// "DORINFO" in the last twelve characters: DORINFO1.DEF to DORINFO9.DEF and DORINFO.DEF.
bool Matches(std::string_view upperPath) {
  std::string_view last12 = upperPath.substr(upperPath.size() > 12 ? upperPath.size() - 12 : 0);
  return last12.find("DORINFO") != std::string_view::npos;
}

platform::Result<DropFileRead> Read(const DropFileContext& context, CallerRecord& caller,
                                    SessionState& state) {
  return ReadTextDropFile(context, kPosition, [&](std::string_view bytes) {
    return ParseDorinfoDef(bytes, context.dropFilePath, context.now, caller, state);
  });
}

platform::Status WriteBack(const DropFileContext& context, const CallerRecord& caller,
                           const SessionState& state) {
  return ReplaceTextFile(context, context.dropFilePath, RenderDorinfoDef(caller, state), kPosition);
}

}  // namespace

const DropFileFormat kDorinfoDefFormat = {
    .type = DropFileType::kDorinfoDef,
    .name = "DORINFOx.DEF",
    .position = kPosition,
    .matches = Matches,
    .read = Read,
    .writeBack = WriteBack,
};

platform::Status ParseDorinfoDef(std::string_view bytes, std::string_view path,
                                 const platform::DateTime& now, CallerRecord& caller,
                                 SessionState& state) {
  Lines lines(bytes, kLineCount, true, kPosition);
  StartCarrying(caller, lines);
  state.dropFileType = DropFileType::kDorinfoDef;
  LineReader reader(lines, caller);
  DorinfoFields(caller, reader);

  size_t blank = lines[5].find(' ');
  caller.connectSpeed = blank == std::string::npos ? lines[5] : lines[5].substr(0, blank);
  // The port decides after the speed line: a local file ("COM0", "0 BAUD") is a local session.
  ApplyPortText(caller, state);
  if (caller.comPort >= 1) state.localMode = false;
  caller.fullName = caller.firstName + " " + caller.lastName;
  state.colorOn = caller.graphicsText != "0";
  caller.timeAllowed = lines.Int16(12);
  std::string tail = Right(path, 12);
  caller.nodeNumber = std::max<int16_t>(1, lines.Narrow16(textValue(Mid(tail, 8, 1)), 0));
  state.localDisplay = true;
  caller.lockedSpeed = caller.connectSpeed;
  SetLogonNow(now, caller);
  caller.timesOn = 1;
  caller.lastDateOn = "01-01-80";
  return lines.status();
}

std::string RenderDorinfoDef(const CallerRecord& caller, const SessionState& state) {
  TextFile file(kLineCount);
  LineWriter writer(file, caller);
  DorinfoFields(caller, writer);

  file.Set(1, platform::Trim(CarriedLine(caller, 1)));
  file.Set(4, state.localMode ? "COM0" : caller.comPortText);
  writer.SignedNumber(12, state.timeLeft);
  if (CarriedLine(caller, 13).empty()) file.EndAfter(12);
  return file.Bytes();
}

}  // namespace portico
