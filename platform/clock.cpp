#include "platform/clock.h"

#include <poll.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <vector>

namespace platform {

int32_t SecondsOfDay(const DateTime& t) { return t.hour * 3600 + t.minute * 60 + t.second; }

DateTime RealClock::Now() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  // The calendar of one second is worked out once: the input loop asks for the time often.
  if (ts.tv_sec != localSecond_) {
    localtime_r(&ts.tv_sec, &local_);
    localSecond_ = ts.tv_sec;
  }
  const tm& local = local_;
  return DateTime{local.tm_year + 1900,
                  local.tm_mon + 1,
                  local.tm_mday,
                  local.tm_hour,
                  local.tm_min,
                  local.tm_sec,
                  static_cast<int>(ts.tv_nsec / 10000000)};
}

void RealClock::Wait(std::span<const int> fds, int milliseconds) {
  std::vector<pollfd> polled;
  for (int fd : fds) {
    if (fd >= 0) polled.push_back(pollfd{fd, POLLIN, 0});
  }
  if (milliseconds < 0 && polled.empty()) return;
  // EINTR (a signal such as SIGWINCH) ends the wait early; callers loop anyway.
  poll(polled.data(), polled.size(), milliseconds < 0 ? -1 : milliseconds);
}

short Clock::WaitWritable(int fd, int milliseconds) {
  pollfd entry{fd, POLLOUT, 0};
  if (poll(&entry, 1, milliseconds < 0 ? 0 : milliseconds) <= 0) return 0;
  return entry.revents;
}

namespace {

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(static_cast<int64_t>(yoe) + era * 400 + (m <= 2));
}

}  // namespace

TestClock::TestClock(DateTime start) { Set(start); }

void TestClock::Set(const DateTime& t) {
  const int64_t days =
      DaysFromCivil(t.year, static_cast<unsigned>(t.month), static_cast<unsigned>(t.day));
  epochMs_ = ((days * 24 + t.hour) * 60 + t.minute) * 60000 + t.second * 1000 + t.hundredths * 10;
}

DateTime TestClock::Now() {
  int64_t days = epochMs_ / 86400000;
  int64_t msOfDay = epochMs_ % 86400000;
  if (msOfDay < 0) {
    msOfDay += 86400000;
    --days;
  }
  DateTime t;
  CivilFromDays(days, t.year, t.month, t.day);
  t.hour = static_cast<int>(msOfDay / 3600000);
  t.minute = static_cast<int>(msOfDay / 60000 % 60);
  t.second = static_cast<int>(msOfDay / 1000 % 60);
  t.hundredths = static_cast<int>(msOfDay / 10 % 100);
  return t;
}

void TestClock::AdvanceMilliseconds(int64_t ms) { epochMs_ += ms; }

void TestClock::Wait(std::span<const int>, int milliseconds) {
  if (milliseconds < 1) milliseconds = 1;  // a test clock always moves, so no loop can stall on it
  epochMs_ += milliseconds;
  waited_ += milliseconds;
}

short TestClock::WaitWritable(int fd, int milliseconds) {
  pollfd entry{fd, POLLOUT, 0};
  if (poll(&entry, 1, 0) > 0 && entry.revents != 0) return entry.revents;
  Wait({}, milliseconds);
  return 0;
}

}  // namespace platform
