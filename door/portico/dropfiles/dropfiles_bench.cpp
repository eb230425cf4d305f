// Timings of the drop-file formats: a DOOR.SYS of 52 lines read and written back through its
// field list, and the PCBoard records (PCBOARD.SYS, the user file record, USERS.SYS) read and
// rewritten through theirs.
#include <benchmark/benchmark.h>

#include <string>

#include "door/portico/callerrecord.h"
#include "door/portico/dropfiles/doorsys.h"
#include "door/portico/dropfiles/dropfiles_testing.h"
#include "door/portico/dropfiles/dropfixtures.h"
#include "door/portico/dropfiles/pcboard.h"
#include "door/portico/dropfiles/userssys.h"
#include "door/portico/sessionstate.h"
#include "platform/clock.h"
#include "platform/status.h"

namespace portico {
namespace {

const platform::DateTime kNow{1994, 1, 31, 21, 17, 30, 0};

void BM_DoorSysReadAndWriteBack(benchmark::State& state) {
  const std::string file = testing::DoorSys52();
  for (auto _ : state) {
    CallerRecord caller;
    SessionState session;
    benchmark::DoNotOptimize(ParseDoorSys(file, kNow, caller, session).ok());
    benchmark::DoNotOptimize(RenderDoorSys(caller, session));
  }
}
BENCHMARK(BM_DoorSysReadAndWriteBack);

void BM_PcboardUserRecordReadAndWriteBack(benchmark::State& state) {
  const std::string record = testing::PcboardUser();
  for (auto _ : state) {
    CallerRecord caller;
    ParsePcboardUserRecord(record, PcboardUse::kDropFile, caller);
    benchmark::DoNotOptimize(RenderPcboardUserRecord(caller));
  }
}
BENCHMARK(BM_PcboardUserRecordReadAndWriteBack);

void BM_PcboardSysRecordReadAndWriteBack(benchmark::State& state) {
  const std::string record = testing::PcboardSys();
  for (auto _ : state) {
    CallerRecord caller;
    SessionState session;
    benchmark::DoNotOptimize(
        ParsePcboardSysRecord(record, PcboardUse::kDropFile, caller, session).ok());
    benchmark::DoNotOptimize(RenderPcboardSysRecord(caller, session, PcboardUse::kDropFile));
  }
}
BENCHMARK(BM_PcboardSysRecordReadAndWriteBack);

void BM_UsersSysRecordReadAndWriteBack(benchmark::State& state) {
  const std::string record = testing::UsersSys(1500);
  for (auto _ : state) {
    CallerRecord caller;
    SessionState session;
    benchmark::DoNotOptimize(ParseUsersSysRecord(record, caller).ok());
    benchmark::DoNotOptimize(RenderUsersSysRecord(caller, session, kNow));
  }
}
BENCHMARK(BM_UsersSysRecordReadAndWriteBack);

}  // namespace
}  // namespace portico
