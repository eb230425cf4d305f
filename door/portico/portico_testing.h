// A whole door session on the test seams, for the framework's tests: a clock that runs scripted
// events as the door waits, a scripted caller line, a headless local screen, recorded programs.
#pragma once

#include <poll.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "door/portico/display.h"
#include "door/portico/session.h"
#include "platform/clock.h"
#include "platform/commport.h"
#include "platform/localconsole.h"
#include "platform/processes.h"
#include "platform/tempdir_testing.h"

namespace portico {

// A test clock that, as the door waits, runs the events whose time has come (the caller typing
// three minutes in, the sysop pressing Escape at seven).
class ScriptedClock : public platform::Clock {
 public:
  explicit ScriptedClock(platform::DateTime start) : clock_(start) {}
  platform::DateTime Now() override { return clock_.Now(); }
  void Wait(std::span<const int> fds, int milliseconds) override {
    clock_.Wait(fds, milliseconds);
    waited_ += milliseconds;
    ++waits_;
    while (!events_.empty() && events_.begin()->first <= waited_) {
      auto event = std::move(events_.begin()->second);
      events_.erase(events_.begin());
      event();
    }
  }
  // A line that cannot take bytes costs the wait's length, running the events as Wait does.
  short WaitWritable(int fd, int milliseconds) override {
    pollfd entry{fd, POLLOUT, 0};
    if (poll(&entry, 1, 0) > 0 && entry.revents != 0) return entry.revents;
    Wait({}, milliseconds);
    return 0;
  }
  // Runs `event` once the door has waited `seconds` in all.
  void At(double seconds, std::function<void()> event) {
    events_.emplace(static_cast<int64_t>(seconds * 1000), std::move(event));
  }
  platform::TestClock& inner() { return clock_; }
  int64_t waitedMilliseconds() const { return waited_; }
  int waits() const { return waits_; }

 private:
  platform::TestClock clock_;
  std::multimap<int64_t, std::function<void()>> events_;
  int64_t waited_ = 0;
  int waits_ = 0;
};

// A remote ANSI caller with colour by default, on a port that is open, in a mall directory of
// its own. Its drop file kind writes nothing back.
struct TestDoor {
  explicit TestDoor(platform::DateTime start = {1994, 3, 14, 21, 0, 0, 0})
      : clock(start), session(Machine{&clock, &port, &console, &processes, {}, directory.path(), {}}) {
    auto& state = session.state;
    state.ansiOn = true;
    state.colorOn = true;
    state.started = true;
    state.localDisplay = true;
    state.doorStartMinute = static_cast<int16_t>(start.hour * 60 + start.minute);
    state.doorTitle = "Quillsoft's Storevia ";
    state.doorVersion = ".90";
    state.dropFileType = DropFileType::kDoor32Sys;
    auto& caller = session.caller;
    caller.fullName = "JOHN CALLER";
    caller.firstName = "JOHN";
    caller.connectSpeed = "38400";
    caller.timeAllowed = 60;
    caller.logonMinute = state.doorStartMinute;
    caller.logonTime = "21:00";
    caller.lastDateOn = "03-13-94";
    caller.bbsName = "The Mall BBS";
    port.Open({});
    port.EnableCarrierSignal(true);
    DrawStatusLine(session);  // the time figures, as StartSession leaves them
    port.TakeSent();
  }

  // Runs `body` and reports whether it ended the session.
  bool Ends(const std::function<void()>& body) {
    try {
      body();
    } catch (const SessionEnded& ended) {
      exitCode = ended.exitCode;
      return true;
    }
    return false;
  }
  std::string Row(int row) const { return console.cells().RowText(row); }

  platform::TemporaryDirectory directory{"portico"};
  ScriptedClock clock;
  platform::TestCommPort port;
  platform::LocalConsole console;
  platform::TestProcesses processes;
  Session session;
  int exitCode = -1;
};

}  // namespace portico
