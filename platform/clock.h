// The clock seam: the date, the time of day and the waits of every program.
// The real clock reads the system time and sleeps in poll(); the test clock is moved by the test.
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <span>

namespace platform {

// A calendar date and time of day as the PC clock gives it.
struct DateTime {
  int year = 1994;
  int month = 1;  // 1..12
  int day = 1;    // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int hundredths = 0;
};

// hours * 3600 + minutes * 60 + seconds.
int32_t SecondsOfDay(const DateTime& t);

class Clock {
 public:
  virtual ~Clock() = default;
  virtual DateTime Now() = 0;
  // Sleeps until one of `fds` is readable or `milliseconds` have passed, whichever is first; a
  // negative time is no limit (only a descriptor ends the wait; with none it returns at once).
  // A negative descriptor in `fds` is ignored. Never spins.
  virtual void Wait(std::span<const int> fds, int milliseconds) = 0;
  // Sleeps until `fd` can take more bytes or `milliseconds` have passed; the poll() events of
  // `fd` (POLLOUT, POLLERR, POLLHUP, ...), 0 when the time ran out.
  virtual short WaitWritable(int fd, int milliseconds);
};

// The system clock (local time) with poll() waits.
class RealClock : public Clock {
 public:
  DateTime Now() override;
  void Wait(std::span<const int> fds, int milliseconds) override;

 private:
  int64_t localSecond_ = -1;  // the second local_ holds
  tm local_{};
};

// A clock that stands still until the test moves it; every Wait moves it on by the wait's length.
class TestClock : public Clock {
 public:
  explicit TestClock(DateTime start = {});
  DateTime Now() override;
  void Wait(std::span<const int> fds, int milliseconds) override;
  // Looks at `fd` without waiting; when it cannot take bytes, the clock moves on as in Wait.
  short WaitWritable(int fd, int milliseconds) override;

  void Set(const DateTime& t);
  void AdvanceMilliseconds(int64_t ms);
  void AdvanceSeconds(int64_t s) { AdvanceMilliseconds(s * 1000); }
  // Total milliseconds spent in Wait since construction.
  int64_t waitedMilliseconds() const { return waited_; }

 private:
  int64_t epochMs_;  // milliseconds since 1970-01-01 00:00 of the clock's (zone-less) calendar
  int64_t waited_ = 0;
};

}  // namespace platform
