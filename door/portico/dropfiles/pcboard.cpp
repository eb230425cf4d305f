// PCBOARD.SYS, PCBOARD.DAT and the PCBoard user file record: fields by offset as read, and the
// same records rewritten from their carried copies.
#include "door/portico/dropfiles/pcboard.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

#include "door/portico/dropfields.h"
#include "door/portico/dropfiles/dropfileio.h"
#include "door/portico/dropfiles/recordfields.h"
#include "door/portico/dropfiles/textfields.h"
#include "door/portico/failurepositions.h"
#include "platform/littleendian.h"
#include "platform/numbers.h"
#include "platform/text.h"

namespace portico {
namespace {

using dropfields::Mid;
using platform::textValue;
using platform::Trim;
using platform::UpperCase;
using namespace dropfiles;
namespace failure = platform::failure;

constexpr int kPosition = position::kPcboardSys;

// yymmdd as mm-dd-yy.
std::string DateOfYymmdd(std::string_view yymmdd) {
  return Mid(yymmdd, 3, 2) + "-" + Mid(yymmdd, 5, 2) + "-" + Mid(yymmdd, 1, 2);
}

// The fields of the PCBOARD.SYS record that are read and written the same way. Beside a
// USERS.SYS the password and the name come from USERS.SYS instead.
template <class Caller, class State, class Io>
void PcboardSysFields(Caller& c, State& s, Io& io, bool full) {
  io.Flag(0, s.localDisplay);
  io.Flag(2, c.printerOn);
  io.Flag(4, c.pageBell);
  io.Flag(6, c.callerAlarm);
  io.Character(8, c.pcbSysopFlag);
  io.KeptText(13, 5, c.lockedSpeed);
  io.KeptWord(23, c.recordNumber);
  io.KeptText(25, 15, c.firstName);
  io.KeptWord(52, c.logonMinute);
  io.KeptText(56, 5, c.logonTime);
  io.KeptText(65, 1, c.conferenceArea);
  io.KeptByte(111, c.nodeNumber);
  if (!full) return;
  io.KeptText(40, 12, c.password);
  io.KeptText(84, 25, c.fullName);
}

// The fields of the user file record that are read and written the same way. Beside a USERS.SYS
// only the dates are read (USERS.SYS gives the rest), but all of them are written back.
template <class Caller, class Io>
void PcboardUserFields(Caller& c, Io& io, bool allFields) {
  io.Text(101, 6, c.lastScanDate);
  io.Text(185, 6, c.expirationDate);
  if (!allFields) return;
  io.Text(25, 24, c.city);
  io.Text(61, 13, c.workPhone);
  io.Text(74, 13, c.homePhone);
  io.Text(98, 1, c.expertMode);
  io.Text(99, 1, c.protocol);
  io.Byte(107, c.securityLevel);
  io.Word(108, c.timesOn);
  io.Byte(110, c.pageLength);
  io.Word(111, c.uploads);
  io.Word(113, c.downloads);
  io.Text(123, 30, c.comment);
}

bool Matches(std::string_view upperPath) { return upperPath.ends_with("PCBOARD.SYS"); }

platform::Result<DropFileRead> Read(const DropFileContext& context, CallerRecord& caller,
                                    SessionState& state) {
  auto record = ReadRecord(context, context.dropFilePath, 0, kPcboardSysSize, kPosition);
  if (!record) return record.failure();
  auto parsed = ParsePcboardSysRecord(*record, PcboardUse::kDropFile, caller, state);
  if (!parsed || *parsed != DropFileRead::kRead) return parsed;
  platform::Status status = ReadPcboardCompanions(context, context.dropFilePath,
                                                  PcboardUse::kDropFile, kPosition, caller);
  if (!status) return status.failure();
  return DropFileRead::kRead;
}

platform::Status WriteBack(const DropFileContext& context, const CallerRecord& caller,
                           const SessionState& state) {
  platform::Status status = WritePcboardUserRecord(context, caller, kPosition);
  if (!status) return status;
  return RewriteRecord(context, context.dropFilePath, 0,
                       RenderPcboardSysRecord(caller, state, PcboardUse::kDropFile), kPosition);
}

}  // namespace

const DropFileFormat kPcboardSysFormat = {
    .type = DropFileType::kPcboardSys,
    .name = "PCBOARD.SYS",
    .position = kPosition,
    .pcboard = true,
    .matches = Matches,
    .read = Read,
    .writeBack = WriteBack,
};

platform::Result<DropFileRead> ParsePcboardSysRecord(std::string_view record, PcboardUse use,
                                                     CallerRecord& caller, SessionState& state) {
  if (record.size() < kPcboardSysSize) {
    return FailureAt(failure::kInputPastEnd, kPosition, "PCBOARD.SYS is too short");
  }
  record = record.substr(0, kPcboardSysSize);
  std::string connectSpeed = UpperCase(TrimmedField(record, 18, 5));
  if (connectSpeed.empty()) return DropFileRead::kEndSilently;
  const bool full = use == PcboardUse::kDropFile;
  RecordReader reader(record);
  PcboardSysFields(caller, state, reader, full);
  state.dropFileType = full ? DropFileType::kPcboardSys : DropFileType::kUsersSys;
  int16_t errorCorrected = 0;
  reader.Flag(9, errorCorrected);
  caller.errorCorrected = errorCorrected != 0 ? 1 : 0;
  const bool graphics = record[11] == 'Y';
  caller.graphicsText = graphics ? "Y" : "N";
  state.colorOn = graphics;
  caller.connectSpeed = connectSpeed;
  caller.downloadLimitBytes = static_cast<int32_t>(platform::GetInt16(record, 63)) * 1024;
  caller.timeAllowed = platform::GetInt16(record, 109);
  caller.comPort = static_cast<int16_t>(textValue(Field(record, 125, 1)));
  if (full) caller.minutesUsed = platform::GetInt16(record, 54);
  caller.carriedRecords[kPcboardSysRecord] = std::vector<uint8_t>(record.begin(), record.end());
  return DropFileRead::kRead;
}

platform::Status ParsePcboardDat(std::string_view bytes, int position, CallerRecord& caller) {
  Lines lines(bytes, 119, true, position);
  if (lines.count() < 119) {
    return FailureAt(failure::kInputPastEnd, position,
                     "PCBOARD.DAT has " + std::to_string(lines.count()) + " lines, not 119");
  }
  caller.usersFilePath = lines[29];
  if (Trim(caller.pcbSysopFlag).empty() && textValue(lines[78]) == -1) caller.pcbSysopFlag = "X";
  return platform::Status::Ok();
}

void ParsePcboardUserRecord(std::string_view record, PcboardUse use, CallerRecord& caller) {
  record = record.substr(0, std::min(record.size(), kPcboardUserSize));
  RecordReader reader(record);
  PcboardUserFields(caller, reader, use == PcboardUse::kDropFile);
  caller.lastDateOn = DateOfYymmdd(Field(record, 87, 6));
  if (use == PcboardUse::kDropFile) caller.elapsedTimeOn = platform::GetInt16(record, 183);
  caller.carriedRecords[kPcboardUserRecord] = std::vector<uint8_t>(record.begin(), record.end());
}

std::string PcboardDatPath(std::string_view pcboardSysPath, std::string_view pcbdat) {
  if (!pcbdat.empty()) return std::string(pcbdat);
  return Beside(pcboardSysPath, 3, "DAT");
}

platform::Status ReadPcboardCompanions(const DropFileContext& context,
                                       std::string_view pcboardSysPath, PcboardUse use,
                                       int position, CallerRecord& caller) {
  auto dat = ReadTextFile(context, PcboardDatPath(pcboardSysPath, context.pcbdat), position);
  if (!dat) return dat.failure();
  platform::Status status = ParsePcboardDat(*dat, position, caller);
  if (!status) return status;

  if (caller.recordNumber < 1) {
    return FailureAt(failure::kBadRecordNumber, position,
                     "user record " + std::to_string(caller.recordNumber));
  }
  auto record = ReadRecord(context, caller.usersFilePath,
                           static_cast<int64_t>(caller.recordNumber - 1) * kPcboardUserSize,
                           kPcboardUserSize, position);
  if (!record) return record.failure();
  if (record->size() < kPcboardUserSize) {
    return FailureAt(
        failure::kBadRecordNumber, position,
        "user record " + std::to_string(caller.recordNumber) + " not in " + caller.usersFilePath);
  }
  ParsePcboardUserRecord(*record, use, caller);
  return platform::Status::Ok();
}

platform::Status WritePcboardUserRecord(const DropFileContext& context, const CallerRecord& caller,
                                        int position) {
  if (caller.recordNumber < 1) return platform::Status::Ok();
  int64_t offset = static_cast<int64_t>(caller.recordNumber - 1) * kPcboardUserSize;
  // The BBS may have packed or replaced its user file since the caller came in, and PCBOARD.DAT
  // may name any file at all: the record is overwritten only while it still holds the caller.
  auto current = ReadRecord(context, caller.usersFilePath, offset, kPcboardUserSize, position);
  if (!current) return current.failure();
  const std::string holder = UpperCase(TrimmedField(*current, 0, kPcboardUserNameSize));
  if (current->size() < kPcboardUserSize || holder != UpperCase(Trim(caller.fullName))) {
    return FailureAt(failure::kBadRecordNumber, position,
                     "user record " + std::to_string(caller.recordNumber) + " of " +
                         caller.usersFilePath + " is not " + caller.fullName +
                         "'s; it was not written back");
  }
  return RewriteRecord(context, caller.usersFilePath, offset, RenderPcboardUserRecord(caller),
                       position);
}

std::string RenderPcboardSysRecord(const CallerRecord& caller, const SessionState& state,
                                   PcboardUse use) {
  Record record(caller, kPcboardSysRecord, kPcboardSysSize);
  RecordWriter writer(record);
  PcboardSysFields(caller, state, writer, use == PcboardUse::kDropFile);
  writer.Character(11, caller.graphicsText);
  record.Word(54, caller.minutesUsed);
  record.Word(63, caller.downloadLimitBytes / 1024);
  record.Word(109, state.timeLeft);
  if (use == PcboardUse::kDropFile) record.Text(80, 4, Trim(record.At(80, 4)));
  return record.bytes();
}

std::string RenderPcboardUserRecord(const CallerRecord& caller) {
  Record record(caller, kPcboardUserRecord, kPcboardUserSize);
  RecordWriter writer(record);
  PcboardUserFields(caller, writer, true);
  const std::string& date = caller.lastDateOn;  // mm-dd-yy
  record.Text(87, 6, Mid(date, 7, 2) + Mid(date, 1, 2) + Mid(date, 4, 2));
  return record.bytes();
}

}  // namespace portico
