// GTUSER.BBS: the fields between the blanks of its one line, the security level from its first
// character and the time left from the two limits and the logon time.
#include "door/portico/dropfiles/gtuser.h"

#include <algorithm>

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
using platform::Trim;
using namespace dropfiles;

constexpr int kPosition = position::kGtuserBbs;

bool Matches(std::string_view upperPath) { return upperPath.ends_with("GTUSER.BBS"); }

platform::Result<DropFileRead> Read(const DropFileContext& context, CallerRecord& caller,
                                    SessionState& state) {
  return ReadTextDropFile(context, kPosition, [&](std::string_view bytes) {
    return ParseGtuserBbs(bytes, context.now, caller, state);
  });
}

}  // namespace

const DropFileFormat kGtuserBbsFormat = {
    .type = DropFileType::kGtuserBbs,
    .name = "GTUSER.BBS",
    .position = kPosition,
    .matches = Matches,
    .read = Read,
};

platform::Status ParseGtuserBbs(std::string_view bytes, const platform::DateTime& now,
                                CallerRecord& caller, SessionState& state) {
  Lines lines(bytes, 1, true, kPosition);
  StartCarrying(caller, lines);
  state.dropFileType = DropFileType::kGtuserBbs;
  const std::string& line = lines[1];
  const size_t end = line.size() + 1;  // "no further blank": the fields after it are empty
  auto blankFrom = [&](size_t from) {
    if (from < 1 || from > line.size()) return end;
    size_t at = line.find(' ', from - 1);
    return at == std::string::npos ? end : at + 1;
  };
  size_t b[10];
  b[1] = blankFrom(1);
  for (int k = 2; k <= 6; ++k) b[k] = blankFrom(b[k - 1] + 1);
  b[7] = blankFrom(b[6] + 2);
  b[8] = blankFrom(b[7] + 1);
  b[9] = blankFrom(b[8] + 1);
  auto field = [&](int k) { return Trim(Mid(line, b[k], b[k + 1] - b[k])); };

  unsigned char code = line.empty() ? 0 : static_cast<unsigned char>(line[0]);
  if (code >= '0' && code <= '9') {
    caller.securityLevel = 110 - code;
  } else if (code >= 'A' && code <= 'Z') {
    caller.securityLevel = 117 - code;
  } else if (code >= 'a' && code <= 'z') {
    caller.securityLevel = 123 - code;
  } else {
    caller.securityLevel = 63;
  }
  caller.firstName = field(1);
  caller.lastName = field(2) == ";" ? " " : field(2);
  caller.fullName = caller.firstName + " " + caller.lastName;
  std::string speeds = field(3);
  size_t comma = speeds.find(',');
  if (comma != std::string::npos) {
    caller.lockedSpeed = speeds.substr(0, comma);
    caller.connectSpeed = speeds.substr(comma + 1);
  } else {
    caller.connectSpeed = speeds;
  }
  if (speeds.find("LOCAL") != std::string::npos) {
    caller.connectSpeed = "LOCAL";
    state.localMode = true;
  }
  state.colorOn = field(4) == "ANSI";
  caller.lastDateOn = field(5);
  double limitA = textValue(field(6));
  double limitB = textValue(field(7));
  caller.logonTime = Right(line, 5);
  caller.logonMinute = MinuteOfText(caller.logonTime);
  int sinceLogon = now.hour * 60 + now.minute - caller.logonMinute;
  if (sinceLogon < 0) sinceLogon += 24 * 60;  // logged on before midnight
  caller.timeAllowed = lines.Narrow16(std::min(limitA, limitB) - sinceLogon, 1);
  state.localDisplay = true;
  return lines.status();
}

}  // namespace portico
