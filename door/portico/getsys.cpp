// The drop-file readers: the text formats line by line, the PCBoard records by offset, and the
// files beside them (PCBOARD.DAT, the PCBoard user file) read from disk in DOS form.
#include "door/portico/getsys.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "door/portico/dropfields.h"
#include "platform/littleendian.h"
#include "platform/numbers.h"
#include "platform/text.h"

namespace portico {

using dropfields::Left;
using dropfields::Mid;
using dropfields::Right;
using platform::GetInt16;
using platform::GetInt32;
using platform::textValue;
using platform::Trim;
using platform::UpperCase;

namespace {

constexpr int kOverflow = 6;
constexpr int kIllegalFunctionCall = 5;
constexpr int kFileNotFound = 53;
constexpr int kInputPastEnd = 62;
constexpr int kBadRecordNumber = 63;

// The lines of a text drop file by number, with the numeric reads that may overflow. The first
// overflow is kept and reported once the whole file is read.
class Lines {
 public:
  Lines(std::string_view bytes, int maxLines, bool trim, int position)
      : lines_(DropFileLines(bytes, maxLines)), position_(position) {
    if (trim) {
      for (auto& line : lines_) line = Trim(line);
    }
  }

  int count() const { return static_cast<int>(lines_.size()); }
  // Line n (from 1); a missing line is empty.
  const std::string& operator[](int n) const {
    static const std::string kEmpty;
    return n >= 1 && n <= count() ? lines_[n - 1] : kEmpty;
  }
  bool Has(int n) const { return n >= 1 && n <= count(); }

  int16_t Int16(int n) { return Narrow16(textValue((*this)[n]), n); }
  int32_t Int32(int n) { return Narrow32(textValue((*this)[n]), n); }
  int16_t Narrow16(double value, int n) {
    const platform::Result<int16_t> rounded = platform::roundHalfEven(value);
    if (!rounded) NoteOverflow(n);
    return rounded ? *rounded : 0;
  }
  int32_t Narrow32(double value, int n) {
    const platform::Result<int32_t> rounded = platform::roundHalfEven32(value);
    if (!rounded) NoteOverflow(n);
    return rounded ? *rounded : 0;
  }
  // "Y" on a line: -1, else 0.
  int16_t YesFlag(int n) const { return (*this)[n] == "Y" ? -1 : 0; }

  std::optional<DropFileFailure> failure() const { return failure_; }

 private:
  void NoteOverflow(int n) {
    if (!failure_) {
      failure_ = DropFileFailure{kOverflow, position_,
                                 "number out of range on line " + std::to_string(n)};
    }
  }

  std::vector<std::string> lines_;
  int position_;
  std::optional<DropFileFailure> failure_;
};

// The logon time "hh:mm" as minutes of the day, from its first two and last two characters.
int16_t MinuteOfText(std::string_view time) {
  double minutes = textValue(Left(time, 2)) * 60 + textValue(Right(time, 2));
  const platform::Result<int16_t> rounded = platform::roundHalfEven(minutes);
  return rounded ? *rounded : 0;
}

void SetLogonNow(const platform::DateTime& now, CallerRecord& caller) {
  caller.logonTime = platform::ClockText(now);
  caller.logonMinute = static_cast<int16_t>(now.hour * 60 + now.minute);
}

// The port named by a text such as "COM2" or "COM1:"; anything outside 1..15 means the caller
// sits at the local keyboard.
void ApplyPortText(CallerRecord& caller, SessionState& state) {
  double port = textValue(Mid(caller.comPortText, 4));
  if (port < 1 || port > 15) {
    caller.comPort = 0;
    state.localMode = true;
    caller.connectSpeed = "LOCAL";
  } else {
    caller.comPort = *platform::roundHalfEven(port);  // 1..15 always fits
  }
}

void Carry(CallerRecord& caller, int n, std::string text) {
  caller.carriedLines[n] = std::move(text);
}

void Start(CallerRecord& caller, const Lines& lines) {
  caller.carriedLines.clear();
  caller.linesRead = lines.count();
}

uint8_t Byte(std::string_view record, size_t offset) {
  return offset < record.size() ? static_cast<uint8_t>(record[offset]) : 0;
}

std::string Field(std::string_view record, size_t offset, size_t size) {
  if (offset >= record.size()) return {};
  return std::string(record.substr(offset, size));
}

std::string TrimmedField(std::string_view record, size_t offset, size_t size) {
  return Trim(Field(record, offset, size));
}

// USERS.SYS pads its texts with NULs: they count as blanks.
std::string ZeroPaddedField(std::string_view record, size_t offset, size_t size) {
  std::string text = Field(record, offset, size);
  for (char& ch : text) {
    if (ch == '\0') ch = ' ';
  }
  return Trim(text);
}

// yymmdd as mm-dd-yy.
std::string DateOfYymmdd(std::string_view yymmdd) {
  return Mid(yymmdd, 3, 2) + "-" + Mid(yymmdd, 5, 2) + "-" + Mid(yymmdd, 1, 2);
}

// ---- reading files -------------------------------------------------------------------------

struct FileBytes {
  std::string bytes;
  int error = 0;  // errno of the failed open or read
};

// Drop files are small; nothing beyond this is ever looked at.
constexpr size_t kReadLimit = 1 << 20;

FileBytes ReadFileBytes(const std::string& path, size_t limit = kReadLimit) {
  FileBytes result;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    result.error = errno;
    return result;
  }
  struct stat info;
  if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    ::close(fd);
    result.error = EISDIR;
    return result;
  }
  char buffer[8192];
  while (result.bytes.size() < limit) {
    ssize_t got = ::read(fd, buffer, std::min(sizeof buffer, limit - result.bytes.size()));
    if (got < 0) {
      if (errno == EINTR) continue;
      result.error = errno;
      break;
    }
    if (got == 0) break;
    result.bytes.append(buffer, static_cast<size_t>(got));
  }
  ::close(fd);
  return result;
}

// Reads `size` bytes at `offset`; fewer at the end of the file.
FileBytes ReadRecordAt(const std::string& path, int64_t offset, size_t size) {
  FileBytes result;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    result.error = errno;
    return result;
  }
  result.bytes.resize(size);
  size_t have = 0;
  while (have < size) {
    ssize_t got = ::pread(fd, result.bytes.data() + have, size - have, offset + have);
    if (got < 0) {
      if (errno == EINTR) continue;
      result.error = errno;
      break;
    }
    if (got == 0) break;
    have += static_cast<size_t>(got);
  }
  result.bytes.resize(have);
  ::close(fd);
  return result;
}

DropFileFailure FailureOfErrno(int error, int position, const std::string& path) {
  return DropFileFailure{dropfields::FailureCodeOfErrno(error), position,
                         std::string(std::strerror(error)) + ": " + path};
}

// The path with its last `count` characters replaced by `name` (the file beside it).
std::string Beside(std::string_view path, size_t count, std::string_view name) {
  std::string result(path.substr(0, path.size() >= count ? path.size() - count : 0));
  result += name;
  return result;
}

// "Error reading PCBOARD.SYS": said locally, shown for four seconds (a local key cuts it short),
// then the program ends.
[[noreturn]] void PcboardSysUnreadable(Session& session) {
  if (session.machine.console != nullptr) {
    platform::LocalConsole& console = session.console();
    console.Write("\a\r\nError reading PCBOARD.SYS\r\n");
    console.Refresh();
    if (session.machine.clock != nullptr) {
      for (int waited = 0; waited < 4000 && !console.KeyWaiting(); waited += 100) {
        int fd = console.PollFd();
        session.clock().Wait(std::span<const int>(&fd, 1), 100);
      }
      while (console.KeyWaiting()) console.ReadKey();
    }
  }
  throw SessionEnded{0};
}

std::optional<DropFileFailure> ReadTextFormat(Session& session, const std::string& written,
                                              int position, std::string& bytes) {
  std::string path = DropFileDiskPath(written, session.machine.workingDirectory);
  FileBytes file = ReadFileBytes(path);
  if (file.error != 0) return FailureOfErrno(file.error, position, written);
  bytes = std::move(file.bytes);
  return std::nullopt;
}

// PCBOARD.DAT and the caller's record of the PCBoard user file, after a PCBOARD.SYS.
std::optional<DropFileFailure> ReadPcboardFiles(Session& session, const std::string& pcboardSysPath,
                                                PcboardUse use, int position) {
  const char* pcbdat = std::getenv("PCBDAT");
  std::string datPath = PcboardDatPath(pcboardSysPath, pcbdat != nullptr ? pcbdat : "");
  std::string dat;
  if (auto failure = ReadTextFormat(session, datPath, position, dat)) return failure;
  if (auto failure = ParsePcboardDat(dat, position, session.caller)) return failure;

  CallerRecord& caller = session.caller;
  if (caller.recordNumber < 1) {
    return DropFileFailure{kBadRecordNumber, position,
                           "user record " + std::to_string(caller.recordNumber)};
  }
  std::string usersPath = DropFileDiskPath(caller.usersFilePath, session.machine.workingDirectory);
  FileBytes record = ReadRecordAt(
      usersPath, static_cast<int64_t>(caller.recordNumber - 1) * kPcboardUserSize, kPcboardUserSize);
  if (record.error != 0) return FailureOfErrno(record.error, position, caller.usersFilePath);
  if (record.bytes.size() < kPcboardUserSize) {
    return DropFileFailure{kBadRecordNumber, position,
                           "user record " + std::to_string(caller.recordNumber) + " not in " +
                               caller.usersFilePath};
  }
  ParsePcboardUserRecord(record.bytes, use, caller);
  return std::nullopt;
}

std::optional<DropFileFailure> ReadPcboardSys(Session& session) {
  const std::string& written = session.state.dropFilePath;
  std::string path = DropFileDiskPath(written, session.machine.workingDirectory);
  FileBytes file = ReadRecordAt(path, 0, kPcboardSysSize);
  if (file.error != 0) return FailureOfErrno(file.error, position::kPcboardSys, written);
  auto parsed = ParsePcboardSysRecord(file.bytes, PcboardUse::kDropFile, session.caller, session.state);
  if (!parsed) {
    return DropFileFailure{kInputPastEnd, position::kPcboardSys, "PCBOARD.SYS is too short"};
  }
  if (!*parsed) throw SessionEnded{0};
  return ReadPcboardFiles(session, written, PcboardUse::kDropFile, position::kPcboardSys);
}

std::optional<DropFileFailure> ReadUsersSys(Session& session) {
  const std::string& written = session.state.dropFilePath;
  std::string pcboardWritten = Beside(written, 9, "PCBOARD.SYS");
  std::string pcboardPath = DropFileDiskPath(pcboardWritten, session.machine.workingDirectory);
  FileBytes pcboard = ReadRecordAt(pcboardPath, 0, kPcboardSysSize);
  if (pcboard.error != 0 || pcboard.bytes.size() < kPcboardSysSize) PcboardSysUnreadable(session);
  auto parsed = ParsePcboardSysRecord(pcboard.bytes, PcboardUse::kBesideUsersSys, session.caller,
                                      session.state);
  if (!parsed) PcboardSysUnreadable(session);
  if (!*parsed) throw SessionEnded{0};
  // PCBOARD.DAT sits beside the PCBOARD.SYS (the name of USERS.SYS would give USERS.DAT).
  if (auto failure = ReadPcboardFiles(session, pcboardWritten, PcboardUse::kBesideUsersSys,
                                      position::kUsersSys)) {
    return failure;
  }
  std::string path = DropFileDiskPath(written, session.machine.workingDirectory);
  FileBytes users = ReadRecordAt(path, 0, kUsersSysLongSize);
  if (users.error != 0) return FailureOfErrno(users.error, position::kUsersSys, written);
  if (auto failure = ParseUsersSysRecord(users.bytes, session.caller)) return failure;
  session.state.dropFileType = DropFileType::kUsersSys;
  return std::nullopt;
}

}  // namespace

// ---- text formats --------------------------------------------------------------------------

std::vector<std::string> DropFileLines(std::string_view bytes, int maxLines) {
  std::vector<std::string> lines;
  size_t end = bytes.find('\x1a');
  if (end != std::string_view::npos) bytes = bytes.substr(0, end);
  size_t pos = 0;
  while (pos < bytes.size() && static_cast<int>(lines.size()) < maxLines) {
    size_t stop = bytes.find_first_of("\r\n", pos);
    if (stop == std::string_view::npos) {
      lines.emplace_back(bytes.substr(pos));
      break;
    }
    lines.emplace_back(bytes.substr(pos, stop - pos));
    pos = stop + 1;
    if (bytes[stop] == '\r' && pos < bytes.size() && bytes[pos] == '\n') ++pos;
  }
  return lines;
}

std::optional<DropFileFailure> ParseCallinfoBbs(std::string_view bytes, CallerRecord& caller,
                                                SessionState& state) {
  Lines lines(bytes, 36, true, position::kCallinfoBbs);
  Start(caller, lines);
  state.dropFileType = DropFileType::kCallinfoBbs;
  caller.fullName = lines[1];
  static const char* const kSpeeds[] = {"2400", "300", "1200", "9600", "19200"};
  const std::string& code = lines[2];
  if (code.size() == 1 && code[0] >= '0' && code[0] <= '4') {
    caller.connectSpeed = kSpeeds[code[0] - '0'];
  } else if (code == "5") {
    caller.connectSpeed = "LOCAL";
    state.localMode = true;
  } else {
    caller.connectSpeed = code;
  }
  caller.city = lines[3];
  caller.securityLevel = lines.Int32(4);
  caller.timeAllowed = lines.Int16(5);
  caller.graphicsText = lines[6];
  state.colorOn = caller.graphicsText == "COLOR";
  caller.password = lines[7];
  caller.recordNumber = lines.Int16(8);
  caller.minutesUsed = lines.Int16(9);
  Carry(caller, 10, lines[10]);
  Carry(caller, 11, lines[11]);
  caller.logonTime = Left(lines[11], 5);
  caller.logonMinute = MinuteOfText(caller.logonTime);
  caller.conferences = lines[12];
  caller.filesToday = lines.Int32(13);
  caller.maxDailyDownloadK = lines.Int32(14);
  caller.dailyDownloadK = lines.Int32(15);
  Carry(caller, 16, std::to_string(lines.Int32(16)));
  caller.homePhone = lines[17];
  Carry(caller, 18, lines[18]);
  caller.lastDateOn = Left(lines[18], 8);
  for (char& ch : caller.lastDateOn) {
    if (ch == '/') ch = '-';
  }
  caller.expertMode = lines[19];
  caller.protocol = lines[20];
  caller.lastScanDate = lines[21];
  caller.timesOn = lines.Int16(22);
  caller.pageLength = lines.Int16(23);
  Carry(caller, 24, lines[24]);
  caller.uploads = lines.Int32(25);
  caller.downloads = lines.Int32(26);
  Carry(caller, 27, lines[27]);
  Carry(caller, 28, lines[28]);
  if (UpperCase(lines[28]) == "LOCAL") {
    caller.connectSpeed = "LOCAL";
    state.localMode = true;
  }
  caller.comPortText = lines[29];
  ApplyPortText(caller, state);
  caller.birthDate = lines[30];
  if (!lines[31].empty()) caller.lockedSpeed = lines[31];
  for (int n : {32, 33, 34, 36}) {
    if (!lines[n].empty()) Carry(caller, n, lines[n]);
  }
  if (lines[33].find("MNP") != std::string::npos) caller.errorCorrected = -1;
  caller.nodeNumber = 1;
  if (!lines[35].empty()) caller.nodeNumber = std::max<int16_t>(1, lines.Int16(35));
  state.localDisplay = true;
  return lines.failure();
}

std::optional<DropFileFailure> ParseDoorSys(std::string_view bytes, const platform::DateTime& now,
                                            CallerRecord& caller, SessionState& state) {
  Lines lines(bytes, 52, true, position::kDoorSys);
  Start(caller, lines);
  state.dropFileType = DropFileType::kDoorSys;
  caller.comPortText = UpperCase(lines[1]) == "LOCAL" ? "COM0:" : lines[1];
  Carry(caller, 2, lines[2]);
  caller.connectSpeed = lines[2];
  ApplyPortText(caller, state);
  Carry(caller, 3, std::to_string(lines.Int16(3)));
  caller.nodeNumber = lines.Int16(4);
  caller.lockedSpeed = lines[5];
  state.localDisplay = lines[6] == "Y";
  caller.printerOn = lines.YesFlag(7);
  caller.pageBell = lines.YesFlag(8);
  caller.callerAlarm = lines.YesFlag(9);
  caller.fullName = lines[10];
  caller.city = lines[11];
  caller.homePhone = lines[12];
  caller.workPhone = lines[13];
  caller.password = lines[14];
  caller.securityLevel = lines.Int32(15);
  caller.timesOn = lines.Int16(16);
  const std::string& lastCall = lines[17];
  caller.lastDateOn =
      lastCall.empty() ? "" : Mid(lastCall, 1, 2) + "-" + Mid(lastCall, 4, 2) + "-" + Right(lastCall, 2);
  Carry(caller, 18, lines[18]);
  caller.timeAllowed = lines.Int16(19);
  caller.graphicsText = UpperCase(lines[20]);
  state.colorOn = caller.graphicsText == "GR" || caller.graphicsText == "RIP";
  caller.pageLength = lines.Int16(21);
  caller.expertMode = lines[22];
  caller.conferences = lines[23];
  caller.conferenceArea = lines[24];
  caller.expirationDate = lines[25];
  caller.recordNumber = lines.Int16(26);
  caller.protocol = lines[27];
  caller.uploads = lines.Int32(28);
  caller.downloads = lines.Int32(29);
  caller.dailyDownloadK = lines.Int32(30);
  caller.maxDailyDownloadK = lines.Int32(31);
  caller.birthDate = lines[32];
  for (int n : {33, 34, 35, 37, 39, 40, 45}) Carry(caller, n, lines[n]);
  caller.alias = lines[36];
  caller.errorCorrected = lines[38] == "Y" ? 1 : 0;
  caller.defaultColour = lines.Int16(41);
  caller.timeCredits = lines.Int16(42);
  caller.lastScanDate = lines[43];
  caller.logonTime = lines[44];
  caller.logonMinute = MinuteOfText(caller.logonTime);
  caller.maxDailyFiles = lines.Int32(46);
  caller.filesToday = lines.Int32(47);
  caller.kUploaded = lines.Int32(48);
  caller.kDownloaded = lines.Int32(49);
  caller.comment = lines[50];
  caller.doorsOpened = lines.Int16(51);
  caller.messagesLeft = lines.Int32(52);
  if (caller.logonTime.empty()) SetLogonNow(now, caller);
  return lines.failure();
}

std::optional<DropFileFailure> ParseDorinfoDef(std::string_view bytes, std::string_view path,
                                               const platform::DateTime& now, CallerRecord& caller,
                                               SessionState& state) {
  Lines lines(bytes, 13, true, position::kDorinfoDef);
  Start(caller, lines);
  state.dropFileType = DropFileType::kDorinfoDef;
  for (int n : {1, 2, 3, 5, 6, 13}) Carry(caller, n, lines[n]);
  caller.comPortText = lines[4];
  size_t blank = lines[5].find(' ');
  caller.connectSpeed = blank == std::string::npos ? lines[5] : lines[5].substr(0, blank);
  // The port decides after the speed line: a local file ("COM0", "0 BAUD") is a local session.
  ApplyPortText(caller, state);
  if (caller.comPort >= 1) state.localMode = false;
  caller.firstName = lines[7];
  caller.lastName = lines[8];
  caller.fullName = caller.firstName + " " + caller.lastName;
  caller.city = lines[9];
  caller.graphicsText = lines[10];
  state.colorOn = caller.graphicsText != "0";
  caller.securityLevel = lines.Int32(11);
  caller.timeAllowed = lines.Int16(12);
  std::string tail = Right(path, 12);
  caller.nodeNumber = std::max<int16_t>(1, lines.Narrow16(textValue(Mid(tail, 8, 1)), 0));
  state.localDisplay = true;
  caller.lockedSpeed = caller.connectSpeed;
  SetLogonNow(now, caller);
  caller.timesOn = 1;
  caller.lastDateOn = "01-01-80";
  return lines.failure();
}

std::optional<DropFileFailure> ParseSfdoorsDat(std::string_view bytes, const platform::DateTime& now,
                                               CallerRecord& caller, SessionState& state) {
  Lines lines(bytes, 33, true, position::kSfdoorsDat);
  Start(caller, lines);
  state.dropFileType = DropFileType::kSfdoorsDat;
  state.localDisplay = true;
  caller.lastDateOn = platform::ShortDateText(now);
  SetLogonNow(now, caller);
  caller.timesOn = 1;
  caller.recordNumber = lines.Int16(1);
  caller.fullName = lines[2];
  caller.password = lines[3];
  caller.firstName = lines[4];
  caller.connectSpeed = textValue(lines[5]) != 0 ? lines[5] : "LOCAL";
  caller.comPort = lines.Int16(6);
  caller.timeAllowed = lines.Int16(7);
  Carry(caller, 8, std::to_string(lines.Int32(8)));
  Carry(caller, 9, lines[9]);
  Carry(caller, 10, lines[10]);
  if (UpperCase(lines[10]) == "TRUE") {
    state.ansiOn = true;
    state.colorOn = true;
  }
  caller.securityLevel = lines.Int32(11);
  caller.uploads = lines.Int32(12);
  caller.downloads = lines.Int32(13);
  Carry(caller, 14, std::to_string(lines.Int16(14)));
  int32_t logonSeconds = lines.Int32(15);
  Carry(caller, 15, std::to_string(logonSeconds));
  caller.logonTime = std::to_string(logonSeconds / 3600) + ":" + std::to_string(logonSeconds % 3600 / 60);
  Carry(caller, 16, std::to_string(lines.Int32(16)));
  for (int n : {17, 18, 19, 20, 22, 23}) Carry(caller, n, lines[n]);
  caller.errorCorrected = UpperCase(lines[21]) == "TRUE" ? 1 : 0;
  caller.nodeNumber = lines.Int16(24);
  Carry(caller, 25, std::to_string(lines.Int32(25)));
  caller.filesToday = lines.Int32(26);
  caller.maxDailyDownloadK = lines.Int32(27);
  caller.dailyDownloadK = lines.Int32(28);
  caller.kUploaded = lines.Int32(29);
  caller.kDownloaded = lines.Int32(30);
  caller.homePhone = lines[31];
  caller.city = lines[32];
  if (!lines[33].empty()) Carry(caller, 33, lines[33]);
  return lines.failure();
}

std::optional<DropFileFailure> ParseUserinfoDat(std::string_view bytes, CallerRecord& caller,
                                                SessionState& state) {
  Lines lines(bytes, 19, true, position::kUserinfoDat);
  // The carried lines of the DOOR.SYS read before are not written back.
  Start(caller, lines);
  state.dropFileType = DropFileType::kUserinfoDat;
  caller.fullName = lines[1];
  caller.connectSpeed = lines[2];
  for (int n : {3, 4, 6, 7, 9, 12, 14, 15, 16}) Carry(caller, n, lines[n]);
  caller.errorCorrected = lines[5] == "Y" ? 1 : 0;
  caller.logonTime = Left(lines[6], 5);
  caller.logonMinute = MinuteOfText(caller.logonTime);
  caller.timeAllowed = lines.Int16(8);
  for (int n : {10, 11, 13}) Carry(caller, n, std::to_string(lines.Int16(n)));
  for (int n : {17, 18}) Carry(caller, n, std::to_string(lines.Int32(n)));
  caller.lastScanDate = lines[19];
  return lines.failure();
}

std::optional<DropFileFailure> ParseGtuserBbs(std::string_view bytes, const platform::DateTime& now,
                                              CallerRecord& caller, SessionState& state) {
  Lines lines(bytes, 1, true, position::kGtuserBbs);
  Start(caller, lines);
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
  return lines.failure();
}

std::optional<DropFileFailure> ParseTribbsSys(std::string_view bytes, const platform::DateTime& now,
                                              CallerRecord& caller, SessionState& state) {
  Lines lines(bytes, 18, false, position::kTribbsSys);
  Start(caller, lines);
  state.dropFileType = DropFileType::kTribbsSys;
  auto beforeBlank = [](const std::string& text) { return text.substr(0, text.find(' ')); };
  caller.recordNumber = lines.Int16(1);
  caller.fullName = lines[2];
  caller.firstName = beforeBlank(lines[2]);
  caller.password = lines[3];
  caller.securityLevel = lines.Int32(4);
  caller.expertMode = Trim(lines[5]);
  state.ansiOn = Trim(lines[6]) == "Y";
  caller.timeAllowed = lines.Int16(7);
  caller.homePhone = lines[8];
  caller.city = lines[9];
  caller.birthDate = lines[10];
  caller.nodeNumber = lines.Int16(11);
  caller.comPort = lines.Int16(12);
  caller.connectSpeed = lines[13] == "0" ? "LOCAL" : lines[13];
  caller.lockedSpeed = lines[14] == "0" ? caller.connectSpeed : lines[14];
  Carry(caller, 15, lines[15]);
  caller.errorCorrected = Trim(lines[16]) == "Y" ? -1 : 0;
  Carry(caller, 17, lines[17]);
  caller.sysopName = Trim(lines[18]);
  size_t blank = caller.sysopName.find(' ');
  caller.sysopFirstName = caller.sysopName.substr(0, blank);
  caller.sysopLastName = blank == std::string::npos ? "" : caller.sysopName.substr(blank + 1);
  state.localDisplay = true;
  SetLogonNow(now, caller);
  caller.timesOn = 1;
  caller.lastDateOn = "01-01-80";
  return lines.failure();
}

std::optional<DropFileFailure> ParseDoor32Sys(std::string_view bytes, const platform::DateTime& now,
                                              CallerRecord& caller, SessionState& state) {
  Lines lines(bytes, 11, true, position::kDoor32Sys);
  Start(caller, lines);
  state.dropFileType = DropFileType::kDoor32Sys;
  int16_t commType = lines.Int16(1);
  int32_t handle = lines.Int32(2);
  if (commType < 0 || commType > 2) {
    return DropFileFailure{kIllegalFunctionCall, position::kDoor32Sys,
                           "unknown comm type " + lines[1]};
  }
  if (commType != 0 && (handle < 0 || lines[2].empty())) {
    return DropFileFailure{kIllegalFunctionCall, position::kDoor32Sys, "no comm handle"};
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
  Carry(caller, 4, lines[4]);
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
  return lines.failure();
}

// ---- binary formats ------------------------------------------------------------------------

std::optional<bool> ParsePcboardSysRecord(std::string_view record, PcboardUse use,
                                          CallerRecord& caller, SessionState& state) {
  if (record.size() < kPcboardSysSize) return std::nullopt;
  record = record.substr(0, kPcboardSysSize);
  std::string connectSpeed = UpperCase(TrimmedField(record, 18, 5));
  if (connectSpeed.empty()) return false;
  bool full = use == PcboardUse::kDropFile;
  auto flag = [&](size_t offset) -> int16_t { return Field(record, offset, 2) == "-1" ? -1 : 0; };
  state.dropFileType = full ? DropFileType::kPcboardSys : DropFileType::kUsersSys;
  state.localDisplay = flag(0) != 0;
  caller.printerOn = flag(2);
  caller.pageBell = flag(4);
  caller.callerAlarm = flag(6);
  caller.pcbSysopFlag = record[8] == ' ' ? "" : std::string(1, record[8]);
  caller.errorCorrected = flag(9) != 0 ? 1 : 0;
  bool graphics = record[11] == 'Y';
  caller.graphicsText = graphics ? "Y" : "N";
  state.colorOn = graphics;
  caller.lockedSpeed = TrimmedField(record, 13, 5);
  caller.connectSpeed = connectSpeed;
  caller.recordNumber = GetInt16(record, 23);
  caller.firstName = TrimmedField(record, 25, 15);
  caller.logonMinute = GetInt16(record, 52);
  caller.logonTime = TrimmedField(record, 56, 5);
  caller.downloadLimitBytes = static_cast<int32_t>(GetInt16(record, 63)) * 1024;
  caller.conferenceArea = TrimmedField(record, 65, 1);
  caller.timeAllowed = GetInt16(record, 109);
  caller.nodeNumber = Byte(record, 111);
  caller.comPort = static_cast<int16_t>(textValue(Field(record, 125, 1)));
  if (full) {
    caller.password = TrimmedField(record, 40, 12);
    caller.minutesUsed = GetInt16(record, 54);
    caller.fullName = TrimmedField(record, 84, 25);
  }
  caller.carriedRecords[kPcboardSysRecord] = std::vector<uint8_t>(record.begin(), record.end());
  return true;
}

std::optional<DropFileFailure> ParsePcboardDat(std::string_view bytes, int position,
                                               CallerRecord& caller) {
  Lines lines(bytes, 119, true, position);
  if (lines.count() < 119) {
    return DropFileFailure{kInputPastEnd, position,
                           "PCBOARD.DAT has " + std::to_string(lines.count()) + " lines, not 119"};
  }
  caller.usersFilePath = lines[29];
  if (Trim(caller.pcbSysopFlag).empty() && textValue(lines[78]) == -1) caller.pcbSysopFlag = "X";
  return std::nullopt;
}

void ParsePcboardUserRecord(std::string_view record, PcboardUse use, CallerRecord& caller) {
  record = record.substr(0, std::min(record.size(), kPcboardUserSize));
  caller.lastDateOn = DateOfYymmdd(Field(record, 87, 6));
  caller.lastScanDate = TrimmedField(record, 101, 6);
  caller.expirationDate = TrimmedField(record, 185, 6);
  if (use == PcboardUse::kDropFile) {
    caller.city = TrimmedField(record, 25, 24);
    caller.workPhone = TrimmedField(record, 61, 13);
    caller.homePhone = TrimmedField(record, 74, 13);
    caller.expertMode = TrimmedField(record, 98, 1);
    caller.protocol = TrimmedField(record, 99, 1);
    caller.securityLevel = Byte(record, 107);
    caller.timesOn = GetInt16(record, 108);
    caller.pageLength = Byte(record, 110);
    caller.uploads = GetInt16(record, 111);
    caller.downloads = GetInt16(record, 113);
    caller.comment = TrimmedField(record, 123, 30);
    caller.elapsedTimeOn = GetInt16(record, 183);
  }
  caller.carriedRecords[kPcboardUserRecord] = std::vector<uint8_t>(record.begin(), record.end());
}

std::optional<DropFileFailure> ParseUsersSysRecord(std::string_view bytes, CallerRecord& caller) {
  if (bytes.size() < kUsersSysShortSize) {
    return DropFileFailure{kInputPastEnd, position::kUsersSys, "USERS.SYS is too short"};
  }
  bool longLayout = GetInt16(bytes, 0) >= 1500;
  if (longLayout && bytes.size() < kUsersSysLongSize) {
    return DropFileFailure{kInputPastEnd, position::kUsersSys, "USERS.SYS is too short"};
  }
  std::string_view record = bytes.substr(0, longLayout ? kUsersSysLongSize : kUsersSysShortSize);
  caller.fullName = ZeroPaddedField(record, 40, 26);
  caller.city = ZeroPaddedField(record, 66, 25);
  caller.password = ZeroPaddedField(record, 91, 13);
  caller.workPhone = ZeroPaddedField(record, 104, 14);
  caller.homePhone = ZeroPaddedField(record, 118, 14);
  caller.expertMode = Byte(record, 140) == 1 ? "Y" : "N";
  caller.protocol = ZeroPaddedField(record, 141, 1);
  caller.securityLevel = GetInt16(record, 145);
  caller.timesOn = GetInt16(record, 147);
  caller.pageLength = Byte(record, 149);
  caller.uploads = GetInt16(record, 150);
  caller.downloads = GetInt16(record, 152);
  caller.comment = ZeroPaddedField(record, 158, 31);
  caller.elapsedTimeOn = GetInt16(record, 220);
  caller.messagesLeft = GetInt32(record, 254);
  if (longLayout) {
    caller.alias = ZeroPaddedField(record, 258, 1) != "0" ? ZeroPaddedField(record, 259, 26) : "";
  }
  caller.carriedRecords[kUsersSysRecord] = std::vector<uint8_t>(record.begin(), record.end());
  return std::nullopt;
}

std::string PcboardDatPath(std::string_view dropFilePath, std::string_view pcbdat) {
  if (!pcbdat.empty()) return std::string(pcbdat);
  return Beside(dropFilePath, 3, "DAT");
}

// ---- paths ---------------------------------------------------------------------------------

std::string DropFileDiskPath(std::string_view written, std::string_view directory) {
  return dropfields::ResolveDosPath(written, directory);
}

// ---- the reader of the session's drop file -------------------------------------------------

std::optional<DropFileFailure> ReadDropFile(Session& session) {
  SessionState& state = session.state;
  CallerRecord& caller = session.caller;
  const std::string written = state.dropFilePath;
  platform::DateTime now = session.machine.clock != nullptr ? session.clock().Now() : platform::DateTime{};
  std::string bytes;
  auto read = [&](int position) { return ReadTextFormat(session, written, position, bytes); };

  switch (state.dropFileType) {
    case DropFileType::kCallinfoBbs:
      if (auto failure = read(position::kCallinfoBbs)) return failure;
      return ParseCallinfoBbs(bytes, caller, state);
    case DropFileType::kDoorSys:
      if (auto failure = read(position::kDoorSys)) return failure;
      return ParseDoorSys(bytes, now, caller, state);
    case DropFileType::kDorinfoDef:
      if (auto failure = read(position::kDorinfoDef)) return failure;
      return ParseDorinfoDef(bytes, written, now, caller, state);
    case DropFileType::kSfdoorsDat:
      if (auto failure = read(position::kSfdoorsDat)) return failure;
      return ParseSfdoorsDat(bytes, now, caller, state);
    case DropFileType::kGtuserBbs:
      if (auto failure = read(position::kGtuserBbs)) return failure;
      return ParseGtuserBbs(bytes, now, caller, state);
    case DropFileType::kTribbsSys:
      if (auto failure = read(position::kTribbsSys)) return failure;
      return ParseTribbsSys(bytes, now, caller, state);
    case DropFileType::kDoor32Sys:
      if (auto failure = read(position::kDoor32Sys)) return failure;
      return ParseDoor32Sys(bytes, now, caller, state);
    case DropFileType::kUserinfoDat: {
      std::string doorSys;
      if (auto failure = ReadTextFormat(session, Beside(written, 12, "DOOR.SYS"), position::kDoorSys,
                                        doorSys)) {
        return failure;
      }
      if (auto failure = ParseDoorSys(doorSys, now, caller, state)) return failure;
      if (auto failure = read(position::kUserinfoDat)) return failure;
      return ParseUserinfoDat(bytes, caller, state);
    }
    case DropFileType::kPcboardSys:
      return ReadPcboardSys(session);
    case DropFileType::kUsersSys:
      return ReadUsersSys(session);
    case DropFileType::kNone:
      return std::nullopt;
  }
  return DropFileFailure{kFileNotFound, 0, "no drop file of a known kind"};
}

}  // namespace portico
