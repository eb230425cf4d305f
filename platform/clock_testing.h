// For tests: the one scripted clock. It stands still as the test clock does, moves on by every
// wait, and as the program waits it runs the events whose time has come (the caller typing three
// minutes in, the sysop pressing Escape at seven) and lets a scripted caller jump it forward. A
// wait that watches input ends when an event or the scripted caller's input comes, as a real
// wait ends when a byte arrives.
#pragma once

#include <poll.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <utility>

#include "platform/clock.h"

namespace platform::testing {

class ScriptedClock : public Clock {
 public:
  explicit ScriptedClock(DateTime start) : clock_(start) {}
  DateTime Now() override { return clock_.Now(); }
  void Wait(std::span<const int> fds, int milliseconds) override {
    const bool watchesInput = !fds.empty();
    const std::optional<int> comesIn = beforeWait ? beforeWait(watchesInput) : std::nullopt;
    int64_t length = std::max(milliseconds, 1);
    if (comesIn) {
      length = std::max<int64_t>(int64_t{*comesIn} * 1000, 1);
    } else if (watchesInput && !events_.empty()) {
      length = std::clamp<int64_t>(events_.begin()->first - waited_, 1, length);
    }
    clock_.AdvanceMilliseconds(length);
    waited_ += length;
    ++waits_;
    longestWait_ = std::max<int64_t>(longestWait_, milliseconds);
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
  // Runs `event` once the program has waited `seconds` in all.
  void At(double seconds, std::function<void()> event) {
    events_.emplace(static_cast<int64_t>(seconds * 1000), std::move(event));
  }
  // Called as each wait starts, told whether the wait watches any input (a Delay watches none);
  // returns the seconds after which the scripted caller's input comes (0: at once, the caller
  // typed; more: a caller sitting idle that long), or nothing when none comes in this wait.
  std::function<std::optional<int>(bool watchesInput)> beforeWait;

  TestClock& inner() { return clock_; }
  int64_t waitedMilliseconds() const { return waited_; }
  int waits() const { return waits_; }
  // The longest a wait asked to sleep, in milliseconds.
  int64_t longestWait() const { return longestWait_; }

 private:
  TestClock clock_;
  std::multimap<int64_t, std::function<void()>> events_;
  int64_t waited_ = 0;
  int waits_ = 0;
  int64_t longestWait_ = 0;
};

}  // namespace platform::testing
