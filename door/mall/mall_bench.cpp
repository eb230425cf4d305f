// Costs of the mall's whole-directory and whole-file walks: the store scan and mall map of a
// large mall, forward browsing through a large product file, and, over product files of 100,000
// and 1,000,000 products, the department count that browsing forward shows before its first
// prompt beside the door's keyword search of the same file without a match.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "door/mall/browse.h"
#include "door/mall/mall_testing.h"
#include "door/mall/mallsession.h"
#include "door/mall/storetable.h"
#include "door/portico/portico.h"
#include "door/portico/portico_testing.h"
#include "door/portico/session.h"
#include "malldata/product.h"
#include "malldata/product_bench.h"
#include "platform/commport.h"
#include "platform/dosfs.h"
#include "platform/localconsole.h"
#include "platform/status.h"
#include "platform/text.h"

namespace mall::testing {
namespace {

constexpr int kStores = 1000;
constexpr int kProducts = 100000;

// Written once per run and removed at exit.
const MallDir& BigMall() {
  static const MallDir mall;
  static const bool written = [] {
    for (int i = 0; i < kStores; ++i)
      mall.AddStore("S" + std::to_string(i), MakeStore("Store " + std::to_string(i)), "Town");
    std::string bytes;
    bytes.reserve(static_cast<size_t>(kProducts) * malldata::kProductRecordSize);
    for (int i = 1; i <= kProducts; ++i)
      bytes += malldata::SerializeProduct(MakeProduct(
          "P" + std::to_string(i), i == kProducts ? "LAST" : "OTHER", "An ordinary thing", 1.0));
    mall.Write("BIG.DPT", bytes);
    return true;
  }();
  (void)written;
  return mall;
}

// "<count>.DPT" in the big mall: the benchmarks' product file of `count` products (one in ten in
// the department "Toys"), written on first use.
std::string ProductsOf(int count) {
  static std::set<int> written;
  const std::string name = std::to_string(count) + ".DPT";
  if (written.insert(count).second) malldata::bench::WriteProductFile(BigMall().File(name), count);
  return name;
}

// A local test session in the big mall, keys typed on the local keyboard.
struct LocalDoor : portico::testing::TestSeams {
  LocalDoor() : TestSeams(TestDay()), session(MachineOn(noLine, {"LOCAL"}, BigMall().path())) {
    portico::StartSession(session);
  }
  void Type(std::string_view keys) {
    for (char ch : keys) console.QueueKey(static_cast<unsigned char>(ch));
  }
  platform::NoLinePort noLine;
  portico::Session session;
};

void BM_StoreScan(benchmark::State& state) {
  const platform::DosPath directory(BigMall().path());
  for (auto _ : state) {
    auto table = FindStores(directory);
    benchmark::DoNotOptimize(table.ok());
  }
}
BENCHMARK(BM_StoreScan)->Unit(benchmark::kMillisecond);

void BM_MallMap(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto door = std::make_unique<LocalDoor>();
    door->Type(std::string(kStores / 4 + 1, '\r'));
    StoreTable table;
    state.ResumeTiming();
    MallMap(door->session, table);
    benchmark::DoNotOptimize(table.count());
  }
}
BENCHMARK(BM_MallMap)->Unit(benchmark::kMillisecond);

MallSession BigStoreVisit() {
  MallSession visit;
  visit.productFileName = "BIG.DPT";
  visit.currentStoreName = platform::FitText("Big Store", 80);
  visit.currentDepartment = platform::FitText("LAST", 30);
  return visit;
}

// From product 1 until the department's only product, the last, shows (then "q" and the pause).
void BM_ForwardBrowseToTheLastProduct(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto door = std::make_unique<LocalDoor>();
    door->Type("1\rq\r");
    MallSession visit = BigStoreVisit();
    state.ResumeTiming();
    BrowseForward(door->session, visit);
  }
  state.SetItemsProcessed(state.iterations() * kProducts);
}
BENCHMARK(BM_ForwardBrowseToTheLastProduct)->Unit(benchmark::kMillisecond);

void BM_KeywordSearchWithoutMatch(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto door = std::make_unique<LocalDoor>();
    door->Type("zebra\r\r");
    MallSession visit = BigStoreVisit();
    state.ResumeTiming();
    KeywordSearch(door->session, visit);
  }
  state.SetItemsProcessed(state.iterations() * kProducts);
}
BENCHMARK(BM_KeywordSearchWithoutMatch)->Unit(benchmark::kMillisecond);

MallSession ToyDepartmentVisit(int count) {
  MallSession visit;
  visit.productFileName = ProductsOf(count);
  visit.currentStoreName = platform::FitText("Huge Store", 80);
  visit.currentDepartment = platform::FitText("TOYS", 30);
  return visit;
}

// Browsing forward up to its first prompt: the heading, the department's count and the range;
// Enter then ends it at once (" NO SUCH RECORD "). Arg: the product count.
void BM_BrowseForwardToTheFirstPrompt(benchmark::State& state) {
  MallSession visit = ToyDepartmentVisit(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    auto door = std::make_unique<LocalDoor>();
    door->Type("\r");
    state.ResumeTiming();
    BrowseForward(door->session, visit);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The door's keyword search of the same file for a word found nowhere, to its closing pause.
void BM_KeywordSearchOfTheSameFile(benchmark::State& state) {
  MallSession visit = ToyDepartmentVisit(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    auto door = std::make_unique<LocalDoor>();
    door->Type("zeppelin\r\r");
    state.ResumeTiming();
    KeywordSearch(door->session, visit);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

const bool registered = malldata::bench::RegisterSideBySide(
    {{"BM_BrowseForwardToTheFirstPrompt", BM_BrowseForwardToTheFirstPrompt},
     {"BM_KeywordSearchOfTheSameFile", BM_KeywordSearchOfTheSameFile}},
    {{malldata::bench::kLargeProductCount}, {malldata::bench::kHugeProductCount}});

}  // namespace
}  // namespace mall::testing
