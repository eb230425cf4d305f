// USERS.SYS: its PCBoard companions first, then its own record by offset; the write-back
// rewrites the user file record, the PCBOARD.SYS beside it and the USERS.SYS record.
#include "door/portico/dropfiles/userssys.h"

#include <algorithm>
#include <map>
#include <vector>

#include "door/portico/dropfields.h"
#include "door/portico/dropfiles/dropfileio.h"
#include "door/portico/dropfiles/pcboard.h"
#include "door/portico/dropfiles/recordfields.h"
#include "door/portico/failurepositions.h"
#include "platform/littleendian.h"
#include "platform/numbers.h"
#include "platform/text.h"

namespace portico {
namespace {

using dropfields::Mid;
using platform::textValue;
using namespace dropfiles;

constexpr int kPosition = position::kNone;

// PCBOARD.SYS beside USERS.SYS (the name of USERS.SYS gives USERS.DAT, not PCBOARD.DAT).
std::string PcboardSysBeside(std::string_view usersSysPath) {
  return Beside(usersSysPath, 9, "PCBOARD.SYS");
}

// The fields of the USERS.SYS record that are read and written the same way.
template <class Caller, class Io>
void UsersSysFields(Caller& c, Io& io) {
  io.KeptText(40, 26, c.fullName);
  io.KeptText(66, 25, c.city);
  io.KeptText(91, 13, c.password);
  io.KeptText(104, 14, c.workPhone);
  io.KeptText(118, 14, c.homePhone);
  io.Text(141, 1, c.protocol);
  io.Word(145, c.securityLevel);
  io.KeptWord(147, c.timesOn);
  io.Byte(149, c.pageLength);
  io.Word(150, c.uploads);
  io.Word(152, c.downloads);
  io.KeptText(158, 31, c.comment);
  io.KeptLong(254, c.messagesLeft);
}

bool Matches(std::string_view upperPath) { return upperPath.ends_with("USERS.SYS"); }

platform::Result<DropFileRead> Read(const DropFileContext& context, CallerRecord& caller,
                                    SessionState& state) {
  const std::string pcboardSysPath = PcboardSysBeside(context.dropFilePath);
  auto pcboard = ReadRecord(context, pcboardSysPath, 0, kPcboardSysSize, kPosition);
  if (!pcboard) return DropFileRead::kPcboardSysUnreadable;
  auto parsed = ParsePcboardSysRecord(*pcboard, PcboardUse::kBesideUsersSys, caller, state);
  if (!parsed) return DropFileRead::kPcboardSysUnreadable;
  if (*parsed != DropFileRead::kRead) return parsed;
  platform::Status status = ReadPcboardCompanions(context, pcboardSysPath,
                                                  PcboardUse::kBesideUsersSys, kPosition, caller);
  if (!status) return status.failure();
  auto users = ReadRecord(context, context.dropFilePath, 0, kUsersSysLongSize, kPosition);
  if (!users) return users.failure();
  status = ParseUsersSysRecord(*users, caller);
  if (!status) return status.failure();
  state.dropFileType = DropFileType::kUsersSys;
  return DropFileRead::kRead;
}

platform::Status WriteBack(const DropFileContext& context, const CallerRecord& caller,
                           const SessionState& state) {
  platform::Status status = WritePcboardUserRecord(context, caller, kPosition);
  if (!status) return status;
  status =
      RewriteRecord(context, PcboardSysBeside(context.dropFilePath), 0,
                    RenderPcboardSysRecord(caller, state, PcboardUse::kBesideUsersSys), kPosition);
  if (!status) return status;
  return RewriteRecord(context, context.dropFilePath, 0,
                       RenderUsersSysRecord(caller, state, context.now), kPosition);
}

}  // namespace

const DropFileFormat kUsersSysFormat = {
    .type = DropFileType::kUsersSys,
    .name = "USERS.SYS",
    .position = kPosition,
    .pcboard = true,
    .matches = Matches,
    .read = Read,
    .writeBack = WriteBack,
};

platform::Status ParseUsersSysRecord(std::string_view bytes, CallerRecord& caller) {
  bool longLayout = bytes.size() >= kUsersSysShortSize && platform::GetInt16(bytes, 0) >= 1500;
  if (bytes.size() < kUsersSysShortSize || (longLayout && bytes.size() < kUsersSysLongSize)) {
    return FailureAt(platform::failure::kInputPastEnd, kPosition, "USERS.SYS is too short");
  }
  std::string_view record = bytes.substr(0, longLayout ? kUsersSysLongSize : kUsersSysShortSize);
  RecordReader reader(record, RecordReader::Padding::kZeros);
  UsersSysFields(caller, reader);
  caller.expertMode = Byte(record, 140) == 1 ? "Y" : "N";
  caller.elapsedTimeOn = platform::GetInt16(record, 220);
  if (longLayout) {
    caller.alias = ZeroPaddedField(record, 258, 1) != "0" ? ZeroPaddedField(record, 259, 26) : "";
  }
  caller.carriedRecords[kUsersSysRecord] = std::vector<uint8_t>(record.begin(), record.end());
  return platform::Status::Ok();
}

std::string RenderUsersSysRecord(const CallerRecord& caller, const SessionState& state,
                                 const platform::DateTime& now) {
  auto it = caller.carriedRecords.find(kUsersSysRecord);
  bool longLayout = it != caller.carriedRecords.end() && it->second.size() >= kUsersSysLongSize;
  Record record(caller, kUsersSysRecord, longLayout ? kUsersSysLongSize : kUsersSysShortSize);
  RecordWriter writer(record);
  UsersSysFields(caller, writer);
  record.Byte(39, 1);
  record.Text(134, 6, platform::ClockText(now));
  record.Word(220, state.timeAdjust + caller.elapsedTimeOn);
  record.UnsignedWord(222, ExpiryDayNumber(caller.expirationDate));
  if (longLayout) record.Text(259, 26, caller.alias);
  return record.bytes();
}

uint16_t ExpiryDayNumber(std::string_view yymmdd) {
  static const int kDaysBefore[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  int year = 1900 + static_cast<int>(textValue(Mid(yymmdd, 1, 2)));
  int month = static_cast<int>(textValue(Mid(yymmdd, 3, 2)));
  int day = static_cast<int>(textValue(Mid(yymmdd, 5, 2)));
  int days =
      (year - 1900) * 36525 / 100 + day + (month >= 1 && month <= 12 ? kDaysBefore[month - 1] : 0);
  return static_cast<uint16_t>(std::clamp(days, 0, 0xffff));
}

}  // namespace portico
