// The session's side of reading the drop file: the context from the session, and the ends of
// the program a PCBoard drop file can ask for.
#include "door/portico/getsys.h"

#include <span>

#include "door/portico/sessionstate.h"
#include "platform/clock.h"
#include "platform/dosfs.h"
#include "platform/localconsole.h"
#include "platform/settings.h"

namespace portico {
namespace {

// "Error reading PCBOARD.SYS": said locally, shown for four seconds (a local key cuts it short),
// then the program ends.
[[noreturn]] void PcboardSysUnreadable(Session& session) {
  platform::LocalConsole& console = session.console();
  console.Write("\a\r\nError reading PCBOARD.SYS\r\n");
  console.Refresh();
  for (int waited = 0; waited < 4000 && !console.KeyWaiting(); waited += 100) {
    int fd = console.PollFd();
    session.clock().Wait(std::span<const int>(&fd, 1), 100);
  }
  while (console.KeyWaiting()) console.ReadKey();
  throw SessionEnded{0};
}

}  // namespace

DropFileContext DropFileContextOf(Session& session) {
  DropFileContext context;
  context.dropFilePath = session.state.dropFilePath;
  context.workingDirectory = session.machine.workingDirectory;
  context.now = session.clock().Now();
  context.pcbdat = session.machine.settings.Bbs("PCBDAT");
  context.paths = session.machine.paths;
  return context;
}

platform::Status ReadDropFile(Session& session) {
  auto read = ReadDropFile(DropFileContextOf(session), session.state.dropFileType, session.caller,
                           session.state);
  if (!read) return read.failure();
  switch (*read) {
    case DropFileRead::kRead:
      return platform::Status::Ok();
    case DropFileRead::kEndSilently:
      throw SessionEnded{0};
    case DropFileRead::kPcboardSysUnreadable:
      PcboardSysUnreadable(session);
  }
  return platform::Status::Ok();
}

}  // namespace portico
