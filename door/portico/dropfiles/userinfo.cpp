// USERINFO.DAT line by line: the field list, then the lines read or written differently.
#include "door/portico/dropfiles/userinfo.h"

#include "door/portico/dropfields.h"
#include "door/portico/dropfiles/doorsys.h"
#include "door/portico/dropfiles/dropfileio.h"
#include "door/portico/dropfiles/textfields.h"
#include "door/portico/failurepositions.h"
#include "platform/text.h"

namespace portico {
namespace {

using dropfields::Left;
using namespace dropfiles;

constexpr int kPosition = position::kUserinfoDat;
constexpr int kLineCount = 19;

template <class Caller, class Io>
void UserinfoFields(Caller& c, Io& io) {
  io.Text(1, c.fullName);
  io.Text(2, c.connectSpeed);
  for (int n : {3, 4, 6, 7, 9, 12, 14, 15, 16}) io.Carried(n);
  io.YesIsOne(5, c.errorCorrected);
  for (int n : {10, 11, 13}) io.CarriedNumber16(n);
  for (int n : {17, 18}) io.CarriedNumber32(n);
  io.Text(19, c.lastScanDate);
}

bool Matches(std::string_view upperPath) { return upperPath.ends_with("USERINFO.DAT"); }

platform::Result<DropFileRead> Read(const DropFileContext& context, CallerRecord& caller,
                                    SessionState& state) {
  auto doorSys =
      ReadTextFile(context, Beside(context.dropFilePath, 12, "DOOR.SYS"), kDoorSysFormat.position);
  if (!doorSys) return doorSys.failure();
  platform::Status status = ParseDoorSys(*doorSys, context.now, caller, state);
  if (!status) return status.failure();
  auto bytes = ReadTextFile(context, context.dropFilePath, kPosition);
  if (!bytes) return bytes.failure();
  status = ParseUserinfoDat(*bytes, caller, state);
  if (!status) return status.failure();
  return DropFileRead::kRead;
}

platform::Status WriteBack(const DropFileContext& context, const CallerRecord& caller,
                           const SessionState& state) {
  return ReplaceTextFile(context, context.dropFilePath, RenderUserinfoDat(caller, state),
                         kPosition);
}

}  // namespace

const DropFileFormat kUserinfoDatFormat = {
    .type = DropFileType::kUserinfoDat,
    .name = "USERINFO.DAT",
    .position = kPosition,
    .matches = Matches,
    .read = Read,
    .writeBack = WriteBack,
};

platform::Status ParseUserinfoDat(std::string_view bytes, CallerRecord& caller,
                                  SessionState& state) {
  Lines lines(bytes, kLineCount, true, kPosition);
  // The carried lines of the DOOR.SYS read before are not written back.
  StartCarrying(caller, lines);
  state.dropFileType = DropFileType::kUserinfoDat;
  LineReader reader(lines, caller);
  UserinfoFields(caller, reader);

  caller.logonTime = Left(lines[6], 5);
  caller.logonMinute = MinuteOfText(caller.logonTime);
  caller.timeAllowed = lines.Int16(8);
  return lines.status();
}

std::string RenderUserinfoDat(const CallerRecord& caller, const SessionState& state) {
  TextFile file(kLineCount);
  LineWriter writer(file, caller);
  UserinfoFields(caller, writer);

  file.Set(8, state.timeLeft);
  file.Set(19, platform::Trim(caller.lastScanDate));
  // The BBS learns from line 16 that the caller hung up.
  if (state.carrierLostFlag) file.Set(16, "Y");
  return file.Bytes();
}

}  // namespace portico
