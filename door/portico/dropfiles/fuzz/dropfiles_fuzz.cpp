// Fuzzes every drop-file reader and its write-back with damaged files, one format per input:
// the first byte picks the format of the drop-file table (its value modulo the table's length),
// the rest is the file. Besides the sanitizers it checks that what was read is written back in
// whole CR LF lines, never more than the format has, and that the door reads what it wrote.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "door/portico/dropfiles/callinfo.h"
#include "door/portico/dropfiles/door32.h"
#include "door/portico/dropfiles/doorsys.h"
#include "door/portico/dropfiles/dorinfo.h"
#include "door/portico/dropfiles/gtuser.h"
#include "door/portico/dropfiles/pcboard.h"
#include "door/portico/dropfiles/sfdoors.h"
#include "door/portico/dropfiles/tribbs.h"
#include "door/portico/dropfiles/userinfo.h"
#include "door/portico/dropfiles/userssys.h"

namespace portico {
namespace {

const platform::DateTime kNow{1994, 1, 31, 21, 17, 30, 0};

void Check(bool condition) {
  if (!condition) std::abort();
}

int CrLfLineCount(std::string_view text) {
  int lines = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') {
      Check(i > 0 && text[i - 1] == '\r');
      ++lines;
    }
  }
  Check(text.empty() || text.back() == '\n');
  return lines;
}

// A text format: its reader and write-back from bytes, and the line counts it may write.
struct TextFormat {
  platform::Status (*parse)(std::string_view bytes, CallerRecord& caller, SessionState& state);
  std::string (*render)(const CallerRecord& caller, const SessionState& state);
  int fewestLines;
  int mostLines;
};

void FuzzTextFormat(const TextFormat& format, std::string_view bytes) {
  CallerRecord caller;
  SessionState state;
  if (!format.parse(bytes, caller, state)) return;
  state.timeLeft = 45;
  std::string written = format.render(caller, state);
  int lines = CrLfLineCount(written);
  Check(lines >= format.fewestLines && lines <= format.mostLines);
  // What the door wrote, it reads again.
  CallerRecord again;
  SessionState againState;
  Check(format.parse(written, again, againState).ok());
}

const TextFormat kCallinfo = {
    [](std::string_view b, CallerRecord& c, SessionState& s) { return ParseCallinfoBbs(b, c, s); },
    RenderCallinfoBbs, 36, 36};
const TextFormat kDoorSys = {[](std::string_view b, CallerRecord& c, SessionState& s) {
                               return ParseDoorSys(b, kNow, c, s);
                             },
                             RenderDoorSys, 32, 52};
const TextFormat kDorinfo = {[](std::string_view b, CallerRecord& c, SessionState& s) {
                               return ParseDorinfoDef(b, "C:\\RA\\DORINFO2.DEF", kNow, c, s);
                             },
                             RenderDorinfoDef, 12, 13};
const TextFormat kSfdoors = {[](std::string_view b, CallerRecord& c, SessionState& s) {
                               return ParseSfdoorsDat(b, kNow, c, s);
                             },
                             RenderSfdoorsDat, 32, 33};
const TextFormat kTribbs = {[](std::string_view b, CallerRecord& c, SessionState& s) {
                              return ParseTribbsSys(b, kNow, c, s);
                            },
                            RenderTribbsSys, 18, 18};
const TextFormat kUserinfo = {
    [](std::string_view b, CallerRecord& c, SessionState& s) { return ParseUserinfoDat(b, c, s); },
    RenderUserinfoDat, 19, 19};

// GTUSER.BBS is never written back.
void FuzzGtuser(std::string_view bytes) {
  CallerRecord caller;
  SessionState state;
  if (!ParseGtuserBbs(bytes, kNow, caller, state)) return;
  Check(caller.securityLevel >= 1 && caller.securityLevel <= 63);
  Check(caller.logonTime.size() <= 5);
}

// DOOR32.SYS is never written back; what it says about the caller's line must be whole.
void FuzzDoor32(std::string_view bytes) {
  CallerRecord caller;
  SessionState state;
  if (!ParseDoor32Sys(bytes, kNow, caller, state)) return;
  Check(state.door32CommType >= 0 && state.door32CommType <= 2);
  Check(state.door32CommType == 0 ? state.localMode && state.door32Handle == -1
                                  : !state.localMode && state.door32Handle >= 0);
  Check(caller.nodeNumber >= 1);
}

// The PCBOARD.SYS record (128 bytes), the user file record (400 bytes) and PCBOARD.DAT; a short
// input leaves the later parts short or empty.
void FuzzPcboard(std::string_view bytes) {
  std::string_view record = bytes.substr(0, std::min(bytes.size(), kPcboardSysSize));
  bytes.remove_prefix(record.size());
  std::string_view user = bytes.substr(0, std::min(bytes.size(), kPcboardUserSize));
  bytes.remove_prefix(user.size());
  CallerRecord caller;
  SessionState state;
  auto parsed = ParsePcboardSysRecord(record, PcboardUse::kDropFile, caller, state);
  if (!parsed || *parsed != DropFileRead::kRead) return;
  (void)ParsePcboardDat(bytes, kPcboardSysFormat.position, caller);
  ParsePcboardUserRecord(user, PcboardUse::kDropFile, caller);
  state.timeLeft = 45;
  caller.pcbSysopFlag = "X";
  std::string sys = RenderPcboardSysRecord(caller, state, PcboardUse::kDropFile);
  Check(sys.size() == kPcboardSysSize && sys[8] == 'X');
  Check(sys.compare(13, 10, record.substr(13, 10)) == 0);
  Check(RenderPcboardUserRecord(caller).size() == kPcboardUserSize);
  // What the door wrote back, it reads again as it had it.
  CallerRecord again;
  SessionState againState;
  Check(ParsePcboardSysRecord(sys, PcboardUse::kDropFile, again, againState).ok());
  Check(againState.localDisplay == state.localDisplay && again.printerOn == caller.printerOn &&
        again.pageBell == caller.pageBell && again.callerAlarm == caller.callerAlarm &&
        again.pcbSysopFlag == "X" && again.graphicsText == caller.graphicsText &&
        again.recordNumber == caller.recordNumber && again.nodeNumber == caller.nodeNumber &&
        again.fullName == caller.fullName && again.minutesUsed == caller.minutesUsed);
}

// USERS.SYS in both layouts.
void FuzzUsersSys(std::string_view bytes) {
  CallerRecord caller;
  SessionState state;
  if (!ParseUsersSysRecord(bytes, caller)) return;
  size_t carried = caller.carriedRecords[kUsersSysRecord].size();
  Check(carried == kUsersSysShortSize || carried == kUsersSysLongSize);
  // Whatever the record held, the expiry text comes back as a day number.
  caller.expirationDate = std::string(bytes.substr(40, 6));
  std::string record = RenderUsersSysRecord(caller, state, kNow);
  Check(record.size() == carried);
  Check(record.compare(0, 39, bytes.substr(0, 39)) == 0);
  // What the door wrote back, it reads again as it had it.
  CallerRecord again;
  Check(ParseUsersSysRecord(record, again).ok());
  Check(again.protocol == caller.protocol && again.securityLevel == caller.securityLevel &&
        again.pageLength == caller.pageLength && again.uploads == caller.uploads &&
        again.downloads == caller.downloads && again.fullName == caller.fullName &&
        again.comment == caller.comment && again.messagesLeft == caller.messagesLeft);
}

// What is checked of each format of the table beyond the sanitizers.
struct FormatCheck {
  DropFileType type;
  void (*fuzz)(std::string_view bytes);
};

const FormatCheck kChecks[] = {
    {.type = DropFileType::kCallinfoBbs,
     .fuzz = [](std::string_view b) { FuzzTextFormat(kCallinfo, b); }},
    {.type = DropFileType::kDoorSys,
     .fuzz = [](std::string_view b) { FuzzTextFormat(kDoorSys, b); }},
    {.type = DropFileType::kDorinfoDef,
     .fuzz = [](std::string_view b) { FuzzTextFormat(kDorinfo, b); }},
    {.type = DropFileType::kSfdoorsDat,
     .fuzz = [](std::string_view b) { FuzzTextFormat(kSfdoors, b); }},
    {.type = DropFileType::kTribbsSys,
     .fuzz = [](std::string_view b) { FuzzTextFormat(kTribbs, b); }},
    {.type = DropFileType::kUserinfoDat,
     .fuzz = [](std::string_view b) { FuzzTextFormat(kUserinfo, b); }},
    {.type = DropFileType::kGtuserBbs, .fuzz = FuzzGtuser},
    {.type = DropFileType::kDoor32Sys, .fuzz = FuzzDoor32},
    {.type = DropFileType::kPcboardSys, .fuzz = FuzzPcboard},
    {.type = DropFileType::kUsersSys, .fuzz = FuzzUsersSys},
};

// The check of a format; a format of the table that has none stops the run at once.
const FormatCheck& CheckOf(const DropFileFormat& format) {
  for (const FormatCheck& check : kChecks) {
    if (check.type == format.type) return check;
  }
  std::abort();
}

}  // namespace
}  // namespace portico

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  const auto formats = portico::DropFileFormats();
  portico::CheckOf(*formats[data[0] % formats.size()]).fuzz(bytes);
  return 0;
}
