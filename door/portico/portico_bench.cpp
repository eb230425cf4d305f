// Timings of a real door process on a pty caller: the CPU time and wake-ups of a door idle at a
// prompt, the time from a key arriving on the port to its echo leaving (beside cat), the time
// from start to the first byte on the port, and the time from a hang-up to the end of the door.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "door/portico/ptycaller_testing.h"
#include "platform/builtprogram_testing.h"
#include "platform/files_testing.h"
#include "platform/processcost_testing.h"
#include "platform/tempdir_testing.h"

namespace portico {
namespace {

using platform::testing::WriteTestFile;
using testing::PtyCaller;
using testing::PtyCallerDoorSys;

const std::string kTestDoor = platform::testing::BuiltProgram("portico_testdoor");

using Clock = std::chrono::steady_clock;

double Microseconds(Clock::duration d) {
  return std::chrono::duration<double, std::micro>(d).count();
}

// Sorts its own copy, so the caller's samples keep their order. An even count takes the upper of
// the two middle values: 10 samples give index 5, the sixth smallest. No samples give 0.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

// The index is the count times p, cut to a whole number and held to the last element. With 400
// samples, 0.9 gives index 360, and 1.0 gives 400, which is held to 399, the maximum. The empty
// test must come first, because size() - 1 would wrap around on an empty vector.
double Percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  return values.empty()
             ? 0
             : values[std::min(values.size() - 1, static_cast<size_t>(values.size() * p))];
}

// A door started for a pty caller and brought to its free-line prompt.
struct RunningDoor {
  // Declared before the caller so that it is destroyed after it: the caller's destructor kills and
  // reaps a door still running before its directory goes away.
  platform::testing::TemporaryDirectory directory{"portico"};
  PtyCaller caller;
  bool ready = false;

  // A step that fails returns early and leaves ready false, so users must test ready before they
  // talk to the door.
  explicit RunningDoor(bool toLinePrompt = true) {
    WriteTestFile(directory.path() + "/door.cfg", "door.sys\r\nThe Mall BBS\r\nSam\r\nSysop\r\n");
    WriteTestFile(directory.path() + "/DOOR.SYS", PtyCallerDoorSys());
    if (!caller.ok() || !caller.Start(kTestDoor, directory.path(), {"door.cfg"})) return;
    if (!caller.WaitFor("\x1b[6n")) return;
    // Answers the cursor position request as a terminal would, with row 1, column 1; the pty has
    // no terminal behind it to do so.
    caller.Send("\x1b[1;1R");
    if (!caller.WaitFor("What is your ")) return;
    if (toLinePrompt) {
      caller.Send("Bench\r");
      if (!caller.WaitFor("Type a line")) return;
      // Moves the search position past the prompt's closing colour reset, so that later waits
      // start after it. The door counts as ready even when the reset does not come within a
      // second.
      caller.WaitFor("\x1b[0m", 1000);
    }
    ready = true;
  }
};

void BM_IdleDoorCpu(benchmark::State& state) {
  const char* setting = std::getenv("PORTICO_BENCH_IDLE_SECONDS");
  const int idleSeconds = setting ? std::atoi(setting) : 60;
  for (auto _ : state) {
    RunningDoor door(false);
    if (!door.ready) {
      state.SkipWithError("the door did not reach its prompt");
      return;
    }
    // The door waits at the name prompt (a 180 s limit) on the real clock.
    std::this_thread::sleep_for(std::chrono::seconds(idleSeconds));
    door.caller.Send("\r");  // proof it still answers
    door.caller.WaitFor("Hello", 2000);
    door.caller.HangUp();
    rusage usage{};
    // wait4 fills in the usage as it reaps the door, so the figure covers the whole life of the
    // process, start-up and ending included, and not just the idle stretch.
    door.caller.WaitForExit(5000, &usage);
    const double total = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 +
                         usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
    state.counters["idle_s"] = idleSeconds;
    state.counters["cpu_total_s"] = total;
  }
}
// One fixed iteration keeps the library from repeating the idle wait to find a count. The door's
// CPU time belongs to another process, so it is reported through the counters.
BENCHMARK(BM_IdleDoorCpu)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// One key written on the caller's side of `cat`'s pty until its echo is read back.
bool CatEchoes(int master, char key) {
  if (write(master, &key, 1) != 1) return false;
  for (;;) {
    pollfd entry{master, POLLIN, 0};
    if (poll(&entry, 1, 2000) <= 0) return false;
    char got = 0;
    if (read(master, &got, 1) == 1 && got == key) return true;
  }
}

// The time from a key written on the caller's side to its echo read back, and the system calls
// the door makes for each key, beside `cat` on a raw pty echoing the same keys in the same run
// (blocks of the two take turns, so both see the same machine).
void BM_KeyToEcho(benchmark::State& state) {
  std::vector<double> doorLatencies;
  std::vector<double> catLatencies;
  double doorCalls = 0;
  double catCalls = 0;
  for (auto _ : state) {
    RunningDoor door;
    platform::testing::ProgramOnRawPty cat({"cat"});
    if (!door.ready || !cat.ok()) {
      state.SkipWithError("the door or cat did not start");
      return;
    }
    auto doorKey = [&](int key) {
      const bool letter = key % 2 == 0;
      door.caller.Send(letter ? "a" : "\b");
      return door.caller.WaitFor(letter ? "a\x1b[0m" : "\b \b", 2000);
    };
    for (int block = 0; block < 8; ++block) {
      for (int key = 0; key < 50; ++key) {
        const auto sent = Clock::now();
        if (!doorKey(key)) return state.SkipWithError("no echo from the door");
        doorLatencies.push_back(Microseconds(Clock::now() - sent));
      }
      for (int key = 0; key < 50; ++key) {
        const auto sent = Clock::now();
        if (!CatEchoes(cat.master(), 'a')) return state.SkipWithError("no echo from cat");
        catLatencies.push_back(Microseconds(Clock::now() - sent));
      }
    }
    // The system calls of 200 keys each, counted by strace attached meanwhile.
    const std::string summary = door.directory.path() + "/strace";
    {
      platform::testing::StraceAttached counting(door.caller.pid(), summary + ".door");
      if (!counting.attached()) return state.SkipWithError("strace did not attach");
      for (int key = 0; key < 200; ++key)
        if (!doorKey(key)) return state.SkipWithError("no echo from the door");
      doorCalls = static_cast<double>(platform::testing::CallsOf(counting.Stop(), "total")) / 200;
    }
    {
      platform::testing::StraceAttached counting(cat.pid(), summary + ".cat");
      if (!counting.attached()) return state.SkipWithError("strace did not attach");
      for (int key = 0; key < 200; ++key)
        if (!CatEchoes(cat.master(), 'a')) return state.SkipWithError("no echo from cat");
      catCalls = static_cast<double>(platform::testing::CallsOf(counting.Stop(), "total")) / 200;
    }
    door.caller.HangUp();
    door.caller.WaitForExit(5000);
  }
  state.counters["keys"] = static_cast<double>(doorLatencies.size());
  state.counters["door_median_us"] = Median(doorLatencies);
  state.counters["door_p90_us"] = Percentile(doorLatencies, 0.9);
  state.counters["cat_median_us"] = Median(catLatencies);
  state.counters["cat_p90_us"] = Percentile(catLatencies, 0.9);
  state.counters["door_of_cat"] = Median(doorLatencies) / Median(catLatencies);
  state.counters["door_calls_per_key"] = doorCalls;
  state.counters["cat_calls_per_key"] = catCalls;
  state.counters["load1"] = platform::testing::LoadAverage();
}
BENCHMARK(BM_KeyToEcho)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StartToFirstByte(benchmark::State& state) {
  std::vector<double> startups;
  for (auto _ : state) {
    for (int run = 0; run < 20; ++run) {
      platform::testing::TemporaryDirectory directory{"portico"};
      PtyCaller caller;
      WriteTestFile(directory.path() + "/door.cfg", "door.sys\r\nThe Mall BBS\r\nSam\r\nSysop\r\n");
      WriteTestFile(directory.path() + "/DOOR.SYS", PtyCallerDoorSys());
      if (!caller.ok() || !caller.Start(kTestDoor, directory.path(), {"door.cfg"}) ||
          !caller.WaitFor("\x1b[6n")) {
        state.SkipWithError("no first byte");
        return;
      }
      // The clock starts just before the spawn and stops at the first successful read, so waiting
      // for the rest of the request does not lengthen the sample.
      startups.push_back(Microseconds(caller.firstByteAt() - caller.started()));
      caller.HangUp();
      caller.WaitForExit(5000);
    }
  }
  state.counters["runs"] = static_cast<double>(startups.size());
  state.counters["median_us"] = Median(startups);
  state.counters["max_us"] = Percentile(startups, 1.0);
}
BENCHMARK(BM_StartToFirstByte)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HangUpToExit(benchmark::State& state) {
  std::vector<double> endings;
  for (auto _ : state) {
    for (int run = 0; run < 10; ++run) {
      RunningDoor door;
      if (!door.ready) {
        state.SkipWithError("the door did not reach its prompt");
        return;
      }
      const auto hungUp = Clock::now();
      door.caller.HangUp();
      // Anything but exit status 0 spoils the run: -1 means still running after 5 s, and 128 or
      // more can mean death by a signal. WaitForExit looks about every 2 ms, which limits how fine
      // these samples are.
      if (door.caller.WaitForExit(5000) != 0) {
        state.SkipWithError("the door did not end cleanly");
        return;
      }
      endings.push_back(Microseconds(Clock::now() - hungUp));
    }
  }
  state.counters["runs"] = static_cast<double>(endings.size());
  state.counters["median_us"] = Median(endings);
  state.counters["max_us"] = Percentile(endings, 1.0);
}
BENCHMARK(BM_HangUpToExit)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace portico
