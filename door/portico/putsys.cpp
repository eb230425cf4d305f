// The drop-file write-back: each text format rendered whole and replaced, the PCBoard records
// rewritten in place from their carried copies.
#include "door/portico/putsys.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <vector>

#include "door/portico/dropfields.h"
#include "platform/dosfs.h"
#include "platform/littleendian.h"
#include "platform/numbers.h"
#include "platform/text.h"

namespace portico {

using dropfields::Mid;
using platform::textValue;
using platform::Trim;

namespace {

// A text drop file being written: numbered lines, each ended by CR LF.
class TextFile {
 public:
  explicit TextFile(int lineCount) : lines_(lineCount + 1) {}
  void Set(int n, std::string text) { lines_[n] = std::move(text); }
  void Set(int n, int32_t number) { lines_[n] = std::to_string(number); }
  // Keeps the first `count` lines only.
  void EndAfter(int count) { lines_.resize(count + 1); }
  std::string Bytes() const {
    std::string bytes;
    for (size_t n = 1; n < lines_.size(); ++n) {
      bytes += lines_[n];
      bytes += "\r\n";
    }
    return bytes;
  }

 private:
  std::vector<std::string> lines_;
};

std::string Carried(const CallerRecord& caller, int n) {
  auto it = caller.carriedLines.find(n);
  return it == caller.carriedLines.end() ? std::string() : it->second;
}

std::string YesNo(bool yes) { return yes ? "Y" : "N"; }

// A number with the blank of its sign place when not negative (" 0", " 25", "-3").
std::string SignedText(int32_t number) {
  return number < 0 ? std::to_string(number) : " " + std::to_string(number);
}

int16_t Clamp16(int32_t value) {
  return static_cast<int16_t>(std::clamp<int32_t>(value, std::numeric_limits<int16_t>::min(),
                                                  std::numeric_limits<int16_t>::max()));
}

// A binary record being rewritten from its carried copy.
class Record {
 public:
  Record(const CallerRecord& caller, const char* name, size_t size) {
    auto it = caller.carriedRecords.find(name);
    if (it != caller.carriedRecords.end()) bytes_.assign(it->second.begin(), it->second.end());
    bytes_.resize(size, ' ');
  }
  // A text padded with blanks or cut to the width.
  void Text(size_t offset, size_t width, std::string_view text) {
    bytes_.replace(offset, width, platform::FitText(text, width));
  }
  void Byte(size_t offset, uint8_t value) { bytes_[offset] = static_cast<char>(value); }
  // A level or count kept in one byte.
  void ByteOf(size_t offset, int32_t value) { Byte(offset, static_cast<uint8_t>(std::clamp(value, 0, 255))); }
  void Word(size_t offset, int32_t value) { UnsignedWord(offset, static_cast<uint16_t>(Clamp16(value))); }
  void UnsignedWord(size_t offset, uint16_t word) { platform::PutUint16(bytes_, offset, word); }
  // "-1" for yes, " 0" for no.
  void Flag(size_t offset, bool yes) { Text(offset, 2, yes ? "-1" : " 0"); }
  std::string_view At(size_t offset, size_t size) const {
    return std::string_view(bytes_).substr(offset, size);
  }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

std::string FirstCharacter(std::string_view text) { return text.empty() ? " " : std::string(1, text[0]); }

DropFileFailure FailureOf(const platform::Failure& failure, int position) {
  return DropFileFailure{failure.code, position, failure.detail};
}

std::optional<DropFileFailure> WriteText(Session& session, int position, const std::string& bytes) {
  std::string path = DropFileDiskPath(session.state.dropFilePath, session.machine.workingDirectory);
  platform::Status status = platform::ReplaceFileAtomically(platform::DosPath(path), bytes);
  if (!status) return FailureOf(status.failure(), position);
  return std::nullopt;
}

// Rewrites `bytes` at `offset` of an existing file, leaving the rest of it as it is.
std::optional<DropFileFailure> WriteInPlace(Session& session, const std::string& written,
                                            int64_t offset, const std::string& bytes, int position) {
  std::string path = DropFileDiskPath(written, session.machine.workingDirectory);
  auto file = platform::OpenExisting(platform::DosPath(path), platform::Access::kReadWrite);
  if (!file) return FailureOf(file.failure(), position);
  platform::Status status = platform::WriteAt(*file, offset, bytes);
  if (!status) return FailureOf(status.failure(), position);
  return std::nullopt;
}

std::optional<DropFileFailure> WriteUserRecord(Session& session, int position) {
  const CallerRecord& caller = session.caller;
  if (caller.recordNumber < 1) return std::nullopt;
  int64_t offset = static_cast<int64_t>(caller.recordNumber - 1) * kPcboardUserSize;
  return WriteInPlace(session, caller.usersFilePath, offset, RenderPcboardUserRecord(caller), position);
}

std::string Beside(std::string_view path, size_t count, std::string_view name) {
  std::string result(path.substr(0, path.size() >= count ? path.size() - count : 0));
  result += name;
  return result;
}

}  // namespace

std::string RenderCallinfoBbs(const CallerRecord& caller, const SessionState& state) {
  TextFile file(36);
  std::string speed = caller.connectSpeed;
  static const char* const kCodes[][2] = {{"2400", "0"}, {"300", "1"},   {"1200", "2"},
                                          {"9600", "3"}, {"19200", "4"}, {"LOCAL", "5"}};
  for (const auto& code : kCodes) {
    if (speed == code[0]) speed = code[1];
  }
  file.Set(1, caller.fullName);
  file.Set(2, speed);
  file.Set(3, caller.city);
  file.Set(4, caller.securityLevel);
  file.Set(5, state.timeLeft);
  file.Set(6, caller.graphicsText);
  file.Set(7, caller.password);
  file.Set(8, caller.recordNumber);
  file.Set(9, caller.minutesUsed);
  file.Set(12, caller.conferences);
  file.Set(13, caller.filesToday);
  file.Set(14, caller.maxDailyDownloadK);
  file.Set(15, caller.dailyDownloadK);
  file.Set(17, caller.homePhone);
  file.Set(19, caller.expertMode);
  file.Set(20, caller.protocol);
  file.Set(21, caller.lastScanDate);
  file.Set(22, caller.timesOn);
  file.Set(23, caller.pageLength);
  file.Set(25, caller.uploads);
  file.Set(26, caller.downloads);
  file.Set(29, caller.comPortText);
  file.Set(30, caller.birthDate);
  file.Set(31, caller.lockedSpeed);
  file.Set(35, caller.nodeNumber);
  for (int n : {10, 11, 16, 18, 24, 27, 28, 32, 33, 34, 36}) file.Set(n, Carried(caller, n));
  // Lines the BBS did not write come back empty.
  for (int n = caller.linesRead + 1; n <= 36; ++n) file.Set(n, "");
  return file.Bytes();
}

std::string RenderDoorSys(const CallerRecord& caller, const SessionState& state) {
  TextFile file(52);
  file.Set(1, caller.comPortText);
  file.Set(4, caller.nodeNumber);
  file.Set(5, caller.lockedSpeed);
  file.Set(6, YesNo(state.localDisplay));
  file.Set(7, YesNo(caller.printerOn != 0));
  file.Set(8, YesNo(caller.pageBell != 0));
  file.Set(9, YesNo(caller.callerAlarm != 0));
  file.Set(10, caller.fullName);
  file.Set(11, caller.city);
  file.Set(12, caller.homePhone);
  file.Set(13, caller.workPhone);
  file.Set(14, caller.password);
  file.Set(15, caller.securityLevel);
  file.Set(16, caller.timesOn);
  file.Set(17, caller.lastDateOn);
  file.Set(19, state.timeLeft);
  file.Set(20, caller.graphicsText);
  file.Set(21, caller.pageLength);
  file.Set(22, caller.expertMode);
  file.Set(23, caller.conferences);
  std::string area = caller.conferenceArea;
  file.Set(24, area.substr(std::min(area.size(), area.find_first_not_of(' '))));
  file.Set(25, caller.expirationDate);
  file.Set(26, caller.recordNumber);
  file.Set(27, caller.protocol);
  file.Set(28, caller.uploads);
  file.Set(29, caller.downloads);
  file.Set(30, caller.dailyDownloadK);
  file.Set(31, caller.maxDailyDownloadK);
  file.Set(32, caller.birthDate);
  file.Set(36, caller.alias);
  file.Set(38, YesNo(caller.errorCorrected == 1));
  file.Set(41, caller.defaultColour);
  file.Set(42, caller.timeCredits);
  file.Set(43, caller.lastScanDate);
  file.Set(44, caller.logonTime);
  file.Set(46, caller.maxDailyFiles);
  file.Set(47, caller.filesToday);
  file.Set(48, caller.kUploaded);
  file.Set(49, caller.kDownloaded);
  file.Set(50, caller.comment);
  file.Set(51, caller.doorsOpened);
  file.Set(52, caller.messagesLeft);
  for (int n : {2, 3, 18, 33, 34, 35, 37, 39, 40, 45}) file.Set(n, Carried(caller, n));
  // The short forms of the file end after line 32 or 33. A long file with those lines empty
  // keeps its later lines: the BBS reads them back.
  if (Carried(caller, 33).empty() && caller.linesRead <= 33) {
    file.EndAfter(32);
  } else if (Carried(caller, 34).empty() && caller.linesRead <= 34) {
    file.EndAfter(33);
  }
  return file.Bytes();
}

std::string RenderDorinfoDef(const CallerRecord& caller, const SessionState& state) {
  TextFile file(13);
  file.Set(1, Trim(Carried(caller, 1)));
  for (int n : {2, 3, 5, 6}) file.Set(n, Carried(caller, n));
  file.Set(4, state.localMode ? "COM0" : caller.comPortText);
  file.Set(7, caller.firstName);
  file.Set(8, caller.lastName);
  file.Set(9, caller.city);
  file.Set(10, caller.graphicsText);
  file.Set(11, SignedText(caller.securityLevel));
  file.Set(12, SignedText(state.timeLeft));
  std::string last = Carried(caller, 13);
  if (last.empty()) {
    file.EndAfter(12);
  } else {
    file.Set(13, last);
  }
  return file.Bytes();
}

std::string RenderSfdoorsDat(const CallerRecord& caller, const SessionState& state) {
  TextFile file(33);
  file.Set(1, caller.recordNumber);
  file.Set(2, caller.fullName);
  file.Set(3, caller.password);
  file.Set(4, caller.firstName);
  file.Set(5, caller.connectSpeed == "LOCAL" ? "0" : caller.connectSpeed);
  file.Set(6, caller.comPort);
  file.Set(7, state.timeLeft);
  file.Set(11, caller.securityLevel);
  file.Set(12, caller.uploads);
  file.Set(13, caller.downloads);
  file.Set(21, caller.errorCorrected == 1 ? "TRUE" : "FALSE");
  file.Set(24, caller.nodeNumber);
  file.Set(26, caller.filesToday);
  file.Set(27, caller.maxDailyDownloadK);
  file.Set(28, caller.dailyDownloadK);
  file.Set(29, caller.kUploaded);
  file.Set(30, caller.kDownloaded);
  file.Set(31, caller.homePhone);
  file.Set(32, caller.city);
  for (int n : {8, 9, 10, 14, 15, 16, 17, 18, 19, 20, 22, 23, 25}) file.Set(n, Carried(caller, n));
  std::string last = Carried(caller, 33);
  if (last.empty()) {
    file.EndAfter(32);
  } else {
    file.Set(33, last);
  }
  return file.Bytes();
}

std::string RenderUserinfoDat(const CallerRecord& caller, const SessionState& state) {
  TextFile file(19);
  file.Set(1, caller.fullName);
  file.Set(2, caller.connectSpeed);
  file.Set(5, YesNo(caller.errorCorrected == 1));
  file.Set(8, state.timeLeft);
  file.Set(19, Trim(caller.lastScanDate));
  for (int n : {3, 4, 6, 7, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}) file.Set(n, Carried(caller, n));
  // The BBS learns from line 16 that the caller hung up.
  if (state.carrierLostFlag) file.Set(16, "Y");
  return file.Bytes();
}

std::string RenderTribbsSys(const CallerRecord& caller, const SessionState& state) {
  TextFile file(18);
  file.Set(1, caller.recordNumber);
  file.Set(2, caller.fullName);
  file.Set(3, caller.password);
  file.Set(4, caller.securityLevel);
  file.Set(5, caller.expertMode);
  file.Set(6, YesNo(state.ansiOn));
  file.Set(7, state.timeLeft);
  file.Set(8, caller.homePhone);
  file.Set(9, caller.city);
  file.Set(10, caller.birthDate);
  file.Set(11, caller.nodeNumber);
  file.Set(12, caller.comPort);
  file.Set(13, caller.connectSpeed == "LOCAL" ? "0" : caller.connectSpeed);
  file.Set(14, caller.lockedSpeed == "LOCAL" ? "0" : caller.lockedSpeed);
  file.Set(15, Carried(caller, 15));
  file.Set(16, YesNo(caller.errorCorrected == -1));
  file.Set(17, Carried(caller, 17));
  file.Set(18, caller.sysopName);
  return file.Bytes();
}

std::string RenderPcboardSysRecord(const CallerRecord& caller, const SessionState& state,
                                   PcboardUse use) {
  Record record(caller, kPcboardSysRecord, kPcboardSysSize);
  record.Flag(0, state.localDisplay);
  record.Flag(2, caller.printerOn != 0);
  record.Flag(4, caller.pageBell != 0);
  record.Flag(6, caller.callerAlarm != 0);
  record.Text(8, 1, FirstCharacter(caller.pcbSysopFlag));
  record.Text(11, 1, FirstCharacter(caller.graphicsText));
  record.Word(54, caller.minutesUsed);
  record.Word(63, caller.downloadLimitBytes / 1024);
  record.Word(109, state.timeLeft);
  if (use == PcboardUse::kDropFile) record.Text(80, 4, Trim(record.At(80, 4)));
  return record.bytes();
}

std::string RenderPcboardUserRecord(const CallerRecord& caller) {
  Record record(caller, kPcboardUserRecord, kPcboardUserSize);
  record.Text(25, 24, caller.city);
  record.Text(61, 13, caller.workPhone);
  record.Text(74, 13, caller.homePhone);
  const std::string& date = caller.lastDateOn;  // mm-dd-yy
  record.Text(87, 6, Mid(date, 7, 2) + Mid(date, 1, 2) + Mid(date, 4, 2));
  record.Text(98, 1, caller.expertMode);
  record.Text(99, 1, caller.protocol);
  record.Text(101, 6, caller.lastScanDate);
  record.ByteOf(107, caller.securityLevel);
  record.Word(108, caller.timesOn);
  record.ByteOf(110, caller.pageLength);
  record.Word(111, caller.uploads);
  record.Word(113, caller.downloads);
  record.Text(123, 30, caller.comment);
  record.Text(185, 6, caller.expirationDate);
  return record.bytes();
}

std::string RenderUsersSysRecord(const CallerRecord& caller, const SessionState& state,
                                 const platform::DateTime& now) {
  auto it = caller.carriedRecords.find(kUsersSysRecord);
  bool longLayout = it != caller.carriedRecords.end() && it->second.size() >= kUsersSysLongSize;
  Record record(caller, kUsersSysRecord, longLayout ? kUsersSysLongSize : kUsersSysShortSize);
  record.Byte(39, 1);
  record.Text(134, 6, platform::ClockText(now));
  record.Text(141, 1, caller.protocol);
  record.Word(145, caller.securityLevel);
  record.ByteOf(149, caller.pageLength);
  record.Word(150, caller.uploads);
  record.Word(152, caller.downloads);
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
  int days = (year - 1900) * 36525 / 100 + day + (month >= 1 && month <= 12 ? kDaysBefore[month - 1] : 0);
  return static_cast<uint16_t>(std::clamp(days, 0, 0xffff));
}

std::optional<DropFileFailure> WriteDropFile(Session& session) {
  const CallerRecord& caller = session.caller;
  const SessionState& state = session.state;
  switch (state.dropFileType) {
    case DropFileType::kCallinfoBbs:
      return WriteText(session, position::kCallinfoBbs, RenderCallinfoBbs(caller, state));
    case DropFileType::kDoorSys:
      return WriteText(session, position::kDoorSys, RenderDoorSys(caller, state));
    case DropFileType::kDorinfoDef:
      return WriteText(session, position::kDorinfoDef, RenderDorinfoDef(caller, state));
    case DropFileType::kSfdoorsDat:
      return WriteText(session, position::kSfdoorsDat, RenderSfdoorsDat(caller, state));
    case DropFileType::kUserinfoDat:
      return WriteText(session, position::kUserinfoDat, RenderUserinfoDat(caller, state));
    case DropFileType::kTribbsSys:
      return WriteText(session, position::kTribbsSys, RenderTribbsSys(caller, state));
    case DropFileType::kPcboardSys:
      if (auto failure = WriteUserRecord(session, position::kPcboardSys)) return failure;
      return WriteInPlace(session, state.dropFilePath, 0,
                          RenderPcboardSysRecord(caller, state, PcboardUse::kDropFile),
                          position::kPcboardSys);
    case DropFileType::kUsersSys: {
      if (auto failure = WriteUserRecord(session, position::kUsersSys)) return failure;
      if (auto failure = WriteInPlace(session, Beside(state.dropFilePath, 9, "PCBOARD.SYS"), 0,
                                      RenderPcboardSysRecord(caller, state, PcboardUse::kBesideUsersSys),
                                      position::kUsersSys)) {
        return failure;
      }
      platform::DateTime now =
          session.machine.clock != nullptr ? session.clock().Now() : platform::DateTime{};
      return WriteInPlace(session, state.dropFilePath, 0, RenderUsersSysRecord(caller, state, now),
                          position::kUsersSys);
    }
    case DropFileType::kNone:
    case DropFileType::kGtuserBbs:
    case DropFileType::kDoor32Sys:
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace portico
