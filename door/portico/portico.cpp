// The start and the end of a door session: command tail, configuration file, drop file and
// port at the start; farewell, write-back, port release, failure report and error log at the end.
#include "door/portico/portico.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "door/portico/callerrecord.h"
#include "door/portico/display.h"
#include "door/portico/dropfiles/dropfile.h"
#include "door/portico/failurepositions.h"
#include "door/portico/getsys.h"
#include "door/portico/graphics.h"
#include "door/portico/putsys.h"
#include "door/portico/sessionstate.h"
#include "platform/callercharset.h"
#include "platform/cellbuffer.h"
#include "platform/commport.h"
#include "platform/commports.h"
#include "platform/dosfs.h"
#include "platform/localconsole.h"
#include "platform/numbers.h"
#include "platform/settings.h"
#include "platform/status.h"
#include "platform/text.h"

namespace portico {
namespace {

using platform::Trim;
using platform::TwoDigits;
using platform::UpperCase;

// A whole number typed into the command tail, the environment or the configuration file: the
// value of the text rounded half to even; 0 when it does not fit 16 bits.
int16_t WholeValue(std::string_view text) {
  const platform::Result<int16_t> value = platform::roundHalfEven(platform::textValue(text));
  return value ? *value : 0;
}

void ReplaceFirst(std::string& text, std::string_view token, const std::string& value) {
  const size_t at = text.find(token);
  if (at != std::string::npos) text.replace(at, token.size(), value);
}

platform::DosPath InWorkingDirectory(const Session& session, std::string_view name) {
  if (session.machine.workingDirectory.empty() || (!name.empty() && name[0] == '/'))
    return session.machine.paths.Path(std::string(name));
  return session.machine.paths.Path(session.machine.workingDirectory, name);
}

// Local screen text of the start-up failures, which the caller never sees.
void ShowLocalLines(Session& session, const std::vector<std::string>& lines) {
  auto& console = session.console();
  console.SetAttribute(platform::MakeAttr(7, 0));
  for (const auto& line : lines) console.Write(line + "\r\n");
  console.Refresh();
}

// Waits up to `seconds`, sleeping until a local key comes; true when a key cut the wait short.
bool WaitForLocalKey(Session& session, int seconds) {
  auto& console = session.console();
  const auto millisecondsNow = [&] {
    const platform::DateTime now = session.clock().Now();
    return int64_t{platform::SecondsOfDay(now)} * 1000 + now.hundredths * 10;
  };
  const int64_t start = millisecondsNow();
  for (;;) {
    if (console.KeyWaiting()) return true;
    int64_t waited = millisecondsNow() - start;
    if (waited < 0) waited += 86400000;  // across midnight
    if (waited >= int64_t{seconds} * 1000) return false;
    const int fd = console.PollFd();
    session.clock().Wait(std::span<const int>(&fd, 1),
                         static_cast<int>(int64_t{seconds} * 1000 - waited));
  }
}

// The reader could not read the drop file: said on the local screen for four seconds (a local
// key, which is taken, cuts it short) before the failure itself is shown and logged.
void ShowDropFileUnreadable(Session& session) {
  auto& console = session.console();
  console.RestrictToCallerRows(false);
  console.SetAttribute(platform::MakeAttr(7, 0));
  console.Clear();
  console.MoveCursor(19, 20);
  console.SetAttribute(platform::MakeAttr(12, 0));
  console.Write("Error reading System File!!");
  console.SetAttribute(platform::MakeAttr(7, 0));
  console.Refresh();
  if (WaitForLocalKey(session, 4)) (void)console.ReadKey();
}

[[noreturn]] void EndAtOnce() { throw SessionEnded{0}; }

void ReadCommandTail(Session& session) {
  auto& state = session.state;
  const std::string tail = CommandTail(session);
  if (tail.find("/FD") != std::string::npos) state.fossilMode = true;
  const size_t slash = tail.find('/');
  const size_t star = tail.find('*');
  const bool irqVariable = tail.find("%IRQ%") != std::string::npos;
  if (irqVariable && (slash != std::string::npos || star != std::string::npos)) {
    state.irq = WholeValue(session.machine.settings.Bbs("IRQ"));
  } else if (slash != std::string::npos) {
    state.irq = WholeValue(tail.substr(slash + 1, 2));
  } else if (star != std::string::npos) {
    state.irq = WholeValue(tail.substr(0, 2));
  } else {
    state.irq = 0;
  }
  // The configuration path keeps the case it was given in (names are matched without regard
  // to case anyway): the tail up to its first blank.
  std::string original;
  for (const auto& argument : session.machine.arguments) {
    if (!original.empty()) original.push_back(' ');
    original += argument;
  }
  state.configPath = original.substr(0, original.find(' '));
}

void SetUpLocalTestSession(Session& session) {
  auto& caller = session.caller;
  auto& state = session.state;
  const platform::DateTime now = session.clock().Now();
  caller.fullName = "SysOp";
  caller.firstName = "SysOp";
  caller.timeAllowed = 999;
  caller.timesOn = 1;
  caller.bbsName = "Local";
  caller.comPort = 1;
  caller.nodeNumber = 1;
  caller.logonTime = platform::ClockText(now);
  caller.logonMinute = static_cast<int16_t>(now.hour * 60 + now.minute);
  caller.lastDateOn = TwoDigits(now.month) + TwoDigits(now.day) + TwoDigits(now.year);
  caller.connectSpeed = "LOCAL";
  caller.lockedSpeed = "LOCAL";
  state.localMode = true;
  state.localDisplay = true;
  state.ansiOn = true;
  state.colorOn = true;
  state.dropFileType = DropFileType::kNone;
}

int PortOrNode(const std::vector<std::string>& lines, size_t index) {
  if (index >= lines.size()) return 1;
  const int value = WholeValue(lines[index]);
  return value > 0 ? value : 1;
}

void ReadConfiguration(Session& session) {
  auto& state = session.state;
  auto& caller = session.caller;
  auto contents = platform::ReadWholeFile(InWorkingDirectory(session, state.configPath));
  if (!contents) FatalError(session, contents.failure().code, position::kNone);
  const std::vector<std::string> lines = DropFileLines(*contents, 6);
  auto line = [&](size_t index) {
    return index < lines.size() ? Trim(lines[index]) : std::string();
  };

  std::string dropPath = UpperCase(line(0));
  for (const char* name : {"PCBDRIVE", "PCBDIR", "PCBNODE", "WCNODEID"}) {
    ReplaceFirst(dropPath, "%" + std::string(name) + "%", session.machine.settings.Bbs(name));
  }
  state.dropFilePath = dropPath;
  caller.bbsName = line(1);
  caller.sysopFirstName = line(2);
  caller.sysopLastName = line(3);
  caller.sysopName = caller.sysopFirstName + " " + caller.sysopLastName;

  const DropFileFormat* format = DropFileFormatOfPath(dropPath);
  state.dropFileType = format != nullptr ? format->type : DropFileType::kNone;
  if (state.dropFileType == DropFileType::kGtuserBbs) {
    caller.comPort = static_cast<int16_t>(PortOrNode(lines, 4));
    caller.nodeNumber = static_cast<int16_t>(PortOrNode(lines, 5));
  }
}

// Puts the caller's line in place: the machine's port (a test's), or the real line the drop file
// or STOREVIA_COMM names. False when that line cannot be made.
bool ChoosePort(Session& session) {
  if (session.machine.line == LineChoice::kMachinesPort || session.ownedPort) return true;
  std::string choice;
  if (session.state.door32CommType == 2 && session.state.door32Handle >= 0) {
    choice = "socket:" + std::to_string(session.state.door32Handle);
  } else if (session.state.door32CommType == 1) {
    choice = "serial";
  }
  platform::CommPortChoice made = platform::MakeCommPort(choice, session.machine.settings);
  if (!made.port) return false;
  session.ownedPort = std::move(made.port);
  session.UsePort(*session.ownedPort);
  return true;
}

platform::CommOpenRequest OpenRequest(const Session& session) {
  platform::CommOpenRequest request;
  request.portNumber = session.caller.comPort;
  request.irq = session.state.irq;
  request.fossil = session.state.fossilMode;
  return request;
}

}  // namespace

std::string CommandTail(const Session& session) {
  std::string tail;
  for (const auto& argument : session.machine.arguments) {
    if (!tail.empty()) tail.push_back(' ');
    tail += argument;
  }
  return UpperCase(tail);
}

bool IsLocalTestSession(const Session& session) {
  // LOCAL counts as a word of its own, so a configuration path such as /usr/local/... does not
  // turn every caller session into a local one.
  const std::string tail = CommandTail(session);
  size_t begin = 0;
  while (begin <= tail.size()) {
    const size_t end = std::min(tail.find(' ', begin), tail.size());
    if (tail.compare(begin, end - begin, "LOCAL") == 0) return true;
    begin = end + 1;
  }
  return false;
}

int32_t SecondsOfDay(Session& session) { return platform::SecondsOfDay(session.clock().Now()); }

int64_t MillisecondsOfDay(Session& session) {
  const platform::DateTime now = session.clock().Now();
  return int64_t{platform::SecondsOfDay(now)} * 1000 + now.hundredths * 10;
}

int64_t MillisecondsSince(Session& session, int64_t startMs) {
  const int64_t elapsed = MillisecondsOfDay(session) - startMs;
  return elapsed < 0 ? elapsed + 86400000 : elapsed;
}

void Delay(Session& session, int seconds) {
  if (seconds <= 0) return;
  FlushToCaller(session);
  session.console().Refresh();
  // n * 18 ticks of 1/18.2 s.
  const int milliseconds = static_cast<int>(static_cast<int64_t>(seconds) * 18 * 10000 / 182);
  session.clock().Wait({}, milliseconds);
}

// Opens the caller's port; false when it could not be opened.
static bool OpenCallerPort(Session& session) {
  if (!ChoosePort(session)) return false;
  // The caller's output goes through the character-set translation from the start.
  SetCallerCharset(session, CallersCharsetSetting(session) == CharsetSetting::kUtf8
                                ? platform::CallerCharset::kUtf8
                                : platform::CallerCharset::kCp437);
  platform::CommPort& port = session.port();
  const uint16_t status = port.Open(OpenRequest(session));
  if (session.state.fossilMode) {
    if (status != platform::kFossilSignature) {
      ClearScreen(session, 0);
      PutText(session, "Fossil driver not initialized!",
              {.fg = 12, .blink = true, .row = 10, .lineFeed = true, .centre = true});
      Delay(session, 5);
      EndSession(session, 'Y');
    }
  } else if (status != 0) {
    return false;
  }
  port.EnableCarrierSignal(true);
  // A caller who stays connected but reads nothing is let go after the keyboard limit, as one
  // who types nothing is.
  const int limit = session.state.keyboardTimeout < 60 ? 300 : session.state.keyboardTimeout;
  port.SetSendStallLimit(&session.clock(), limit);
  return true;
}

void StartSession(Session& session) {
  auto& state = session.state;
  auto& caller = session.caller;
  state.timeAdjust = 0;
  const platform::DateTime now = session.clock().Now();
  state.doorStartMinute = static_cast<int16_t>(now.hour * 60 + now.minute);
  state.lastActivity = platform::SecondsOfDay(now);
  state.arrowKeyMode = false;
  state.started = true;
  state.carrierLostFlag = false;
  state.cursorRow = 1;
  state.cursorCol = 1;

  ReadCommandTail(session);
  if (IsLocalTestSession(session)) {
    SetUpLocalTestSession(session);
  } else {
    state.configPath = Trim(state.configPath);
    if (state.configPath.empty()) {
      session.console().Clear();
      ErrorBanner(session, "ERROR!", "#", 8, 20, 207);
      session.console().MoveCursor(20, 20);
      session.console().SetAttribute(platform::MakeAttr(15, 0));
      session.console().Write("No Configuration file has been specified!");
      Delay(session, 3);
      EndAtOnce();
    }
    ReadConfiguration(session);
    if (state.dropFileType == DropFileType::kNone) {
      ShowLocalLines(
          session, {"", "Configuration error!  You must specify the path to one of the following:",
                    "USERS.SYS, PCBOARD.SYS, DOOR.SYS, CALLINFO.BBS, USERINFO.DAT,",
                    "DORINFOx.DEF, SFDOORS.DAT, GTUSER.BBS or TRIBBS.SYS"});
      Delay(session, 3);
      EndAtOnce();
    }
    if (platform::Status read = ReadDropFile(session); !read) {
      ShowDropFileUnreadable(session);
      const DropFileFormat* format = DropFileFormatOf(state.dropFileType);
      int at = read.failure().position;
      if (at == position::kNone && format != nullptr) at = format->position;
      FatalError(session, read.failure().code, at);
    }
  }

  if (caller.firstName.empty()) {
    const size_t blank = caller.fullName.find(' ');
    if (blank != std::string::npos) caller.firstName = caller.fullName.substr(0, blank);
  }
  state.localMode = caller.connectSpeed == "LOCAL";

  DrawStatusLine(session);
  state.cursorRow = static_cast<int16_t>(std::clamp(session.console().cursorRow(), 1, 23));
  state.cursorCol = static_cast<int16_t>(std::clamp(session.console().cursorCol(), 1, 80));

  if (!state.localMode && !OpenCallerPort(session)) {
    // A line that cannot be opened would leave the caller talking to nobody until the
    // inactivity limit; it is a device failure.
    FatalError(session, platform::failure::kDeviceUnavailable, position::kNone);
  }
  session.console().Refresh();
}

std::string_view FailureText(int code) {
  switch (code) {
    case 1:
      return "NEXT without FOR";
    case 2:
      return "Syntax Error";
    case 3:
      return "RETURN without GOSUB";
    case 4:
      return "Out of DATA";
    case 5:
      return "Illegal Function Call";
    case 6:
      return "Overflow";
    case 7:
      return "Out of Memory";
    case 9:
      return "Subscript out of range";
    case 10:
      return "Duplicate Definition";
    case 11:
      return "Division by Zero";
    case 13:
      return "Type Mismatch";
    case 14:
      return "Out of String Space";
    case 24:
      return "Device Timeout";
    case 26:
      return "FOR without NEXT";
    case 29:
      return "WHILE without WEND";
    case 30:
      return "WEND without WHILE";
    case 50:
      return "FIELD overflow";
    case 52:
      return "Bad File Number";
    case 53:
      return "File not found";
    case 54:
      return "Bad File Mode";
    case 55:
      return "File already OPEN";
    case 57:
      return "Device I/O Error";
    case 58:
      return "File Already Exists";
    case 61:
      return "Disk Full";
    case 62:
      return "Input Past End";
    case 63:
      return "Bad record number";
    case 64:
      return "Bad file name";
    case 68:
      return "Device unavailable";
    case 70:
      return "Permission denied";
    case 75:
      return "Path/File access error";
    case 76:
      return "Path not found";
    default:
      return "Undefined error";
  }
}

std::string ErrorLogLine(int code, int position, const platform::DateTime& when) {
  auto number = [](int value) { return (value >= 0 ? " " : "") + std::to_string(value) + " "; };
  const std::string stamp = platform::DateText(when) + " AT " + platform::TimeText(when);
  return "Portico: ERROR # " + number(code) + " in Line" + number(position) + " ON " + stamp;
}

// Appends `line` to the log in one write, or not at all: a write that finds no room (a full
// disk) takes the file back to its old length, and a log it created is removed again, so no
// empty log and no part of a line stays behind. The failure when the line is not in the log.
static platform::Status AppendWholeLine(const platform::DosPath& log, std::string_view line) {
  const bool existed = platform::FindExisting(log).has_value();
  auto file = platform::OpenOrCreate(log, platform::Access::kAppend);
  if (!file) return file.failure();
  auto before = platform::FileLength(*file);
  if (!before) return before.failure();
  ssize_t written;
  do {
    written = ::write(file->fd(), line.data(), line.size());
  } while (written < 0 && errno == EINTR);
  if (written == static_cast<ssize_t>(line.size())) return platform::Status::Ok();
  const platform::Failure failure = written < 0
                                        ? platform::FailureFromErrno(errno, "write", file->path())
                                        : platform::FailureFromErrno(ENOSPC, "write", file->path());
  (void)platform::Truncate(*file, *before);
  if (!existed && *before == 0) ::unlink(file->path().c_str());
  return failure;
}

void LogFailure(Session& session, int code, int position, std::string_view detail) {
  std::string line = ErrorLogLine(code, position, session.clock().Now());
  if (!detail.empty()) {
    line += "  ";
    // One line an entry: no byte of the detail may end it or reach a terminal that shows it.
    for (char c : detail) line += static_cast<unsigned char>(c) < 32 || c == 127 ? ' ' : c;
  }
  const platform::Status logged =
      AppendWholeLine(InWorkingDirectory(session, "PORTICO.ERR"), line + "\r\n");
  // A line that cannot go to the log (a full disk, no permission) is said on stderr instead.
  if (!logged) {
    std::fprintf(stderr, "PORTICO.ERR could not be written (%s): %s\n",
                 std::string(FailureText(logged.failure().code)).c_str(), line.c_str());
  }
}

bool LogFailureOnce(Session& session, std::string_view what, int code, int position) {
  if (!session.loggedFailures.insert(std::string(what) + "\n" + std::to_string(code)).second)
    return false;
  LogFailure(session, code, position);
  return true;
}

void FatalError(Session& session, int code, int position) {
  auto& console = session.console();
  const std::string words = "ERROR! " + std::string(FailureText(code)) + "  Aborting.......";
  // The caller is told before the line goes, and standard error keeps it for the BBS's log: a
  // failure (a full disk) never ends a session without a word. A caller already gone hears
  // nothing, and sending cannot end the session a second way.
  platform::CommPort& port = session.port();
  if (!session.state.localMode && !session.state.carrierLostFlag) {
    port.Send("\r\n\r\n" + AnsiColour(session, 12, 0) + words + "\r\n");
    port.Flush();
  }
  std::fprintf(stderr, "%s (error %d in line %d)\n", words.c_str(), code, position);
  session.state.localDisplay = true;
  console.RestrictToCallerRows(false);
  console.SetAttribute(platform::MakeAttr(7, 0));
  console.Clear();
  ErrorBanner(session, "ERROR!", "#", 8, 20, 207);
  console.MoveCursor(20, 20);
  console.SetAttribute(platform::MakeAttr(12, 0, true));
  console.Write(FailureText(code));
  console.SetAttribute(platform::MakeAttr(15, 0));
  console.Write("  Aborting.......");
  console.Refresh();
  session.lastWords = words;

  WaitForLocalKey(session, 2);

  LogFailure(session, code, position);
  if (!session.state.localMode) session.port().Close();
  throw SessionEnded{0};
}

void EndSession(Session& session, char mode) {
  auto& state = session.state;
  auto& caller = session.caller;
  mode = static_cast<char>(std::toupper(static_cast<unsigned char>(mode)));
  if (IsLocalTestSession(session)) {
    if (state.localDisplay) {
      session.console().Write("\r\nReturning you to DOS");
      session.console().Refresh();
    }
    if (session.lastWords.empty()) session.lastWords = "Returning you to DOS";
    throw SessionEnded{0};
  }

  if (mode == 'Y') {
    NewLines(session, 1);
    // Plain callers get the farewell padded by hand to about the middle of the line.
    auto padding = [](std::string_view measured) {
      const int length = std::min<int>(78, static_cast<int>(measured.size()));
      const int twice = 80 - length;  // half of it, a half to the even neighbour
      int half = twice / 2;
      if (twice % 2 != 0 && half % 2 != 0) ++half;
      return std::string(static_cast<size_t>(std::max(half, 0)), ' ');
    };
    const std::string thanks = "Thank you for using ^" + state.doorTitle + "^";
    if (state.ansiOn) {
      PutText(session, thanks, {.fg = 14, .lineFeed = true, .centre = true, .markup = true});
    } else {
      PutText(session, padding("Thank YOU FOR USING " + state.doorTitle) + thanks,
              {.fg = 14, .lineFeed = true, .markup = true});
    }
    NewLines(session, 1);
    const std::string reloads = "Please wait while |" + caller.bbsName + "| reloads.";
    if (state.ansiOn) {
      PutText(session, reloads, {.fg = 11, .centre = true, .markup = true});
    } else {
      PutText(session, padding("PLEASE WAIT WHILE " + caller.bbsName + " RELOADS.") + reloads,
              {.fg = 11, .markup = true});
    }
    PutText(session, " ", {.lineFeed = true});
  }
  // The farewell goes out before the drop file is written; a line gone by now ends nothing.
  if (!state.localMode) session.port().Flush();

  // The format's write-back gives the BBS its file back (the read-only formats have none); a
  // session of no known format has no file to give back.
  if (DropFileFormatOf(state.dropFileType) == nullptr) {
    auto& console = session.console();
    console.RestrictToCallerRows(false);
    console.Clear();
    ErrorBanner(session, "ERROR!", "#", 8, 20, 207);
    console.MoveCursor(20, 20);
    console.SetAttribute(platform::MakeAttr(15, 0));
    console.Write("Error writing System File!!");
    Delay(session, 4);
  } else if (platform::Status written = WriteDropFile(session); !written) {
    // The error log keeps only the number: the sysop reads here which file and why.
    std::fprintf(stderr, "%s\n", written.failure().detail.c_str());
    FatalError(session, written.failure().code, written.failure().position);
  }

  if (!state.localMode) session.port().Close();
  session.console().Refresh();
  throw SessionEnded{0};
}

}  // namespace portico
