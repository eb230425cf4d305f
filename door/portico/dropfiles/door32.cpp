// DOOR32.SYS: the caller's line from lines 1 and 2, the caller from the lines after them.
#include "door/portico/dropfiles/door32.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>

#include "door/portico/dropfiles/dropfileio.h"
#include "door/portico/dropfiles/textfields.h"
#include "door/portico/failurepositions.h"
#include "platform/text.h"

namespace portico {
namespace {

using namespace dropfiles;

constexpr int kPosition = position::kDoor32Sys;

bool Matches(std::string_view upperPath) { return upperPath.ends_with("DOOR32.SYS"); }

platform::Result<DropFileRead> Read(const DropFileContext& context, CallerRecord& caller,
                                    SessionState& state) {
  return ReadTextDropFile(context, kPosition, [&](std::string_view bytes) {
    return ParseDoor32Sys(bytes, context.now, caller, state);
  });
}

}  // namespace

const DropFileFormat kDoor32SysFormat = {
    .type = DropFileType::kDoor32Sys,
    .name = "DOOR32.SYS",
    .position = kPosition,
    .matches = Matches,
    .read = Read,
};

platform::Status ParseDoor32Sys(std::string_view bytes, const platform::DateTime& now,
                                CallerRecord& caller, SessionState& state) {
  Lines lines(bytes, 11, true, kPosition);
  StartCarrying(caller, lines);
  state.dropFileType = DropFileType::kDoor32Sys;
  int16_t commType = lines.Int16(1);
  int32_t handle = lines.Int32(2);
  if (commType < 0 || commType > 2) {
    return FailureAt(platform::failure::kIllegalFunctionCall, kPosition,
                     "unknown comm type " + lines[1]);
  }
  if (commType != 0 && (handle < 0 || lines[2].empty())) {
    return FailureAt(platform::failure::kIllegalFunctionCall, kPosition, "no comm handle");
  }
  state.door32CommType = commType;
  state.door32Handle = commType == 0 ? -1 : handle;
  if (commType == 0) {
    caller.connectSpeed = "LOCAL";
    caller.comPort = 0;
    state.localMode = true;
  } else {
    caller.connectSpeed = lines[3].empty() ? "38400" : lines[3];
    caller.comPort = 1;
    state.localMode = false;
  }
  caller.lockedSpeed = caller.connectSpeed;
  caller.comPortText = commType == 2 ? "TELNET" : commType == 1 ? "COM1" : "COM0";
  caller.carriedLines[4] = lines[4];
  caller.recordNumber = lines.Int16(5);
  caller.fullName = lines[6];
  caller.alias = lines[7];
  caller.securityLevel = lines.Int32(8);
  caller.timeAllowed = lines.Int16(9);
  int16_t emulation = lines.Int16(10);
  static const char* const kEmulations[] = {"ASCII", "ANSI", "AVATAR", "RIP", "MAXGFX"};
  caller.graphicsText = emulation >= 0 && emulation <= 4 ? kEmulations[emulation] : lines[10];
  state.ansiOn = emulation >= 1;
  state.colorOn = emulation >= 1;
  caller.nodeNumber = lines.Has(11) ? std::max<int16_t>(1, lines.Int16(11)) : 1;
  state.localDisplay = true;
  SetLogonNow(now, caller);
  caller.timesOn = 1;
  caller.lastDateOn = platform::ShortDateText(now);
  return lines.status();
}

}  // namespace portico
