// How the order viewer and the store file's save grow: the viewer paging through store order
// files of 10 to 1,000 orders of 60 lines each (three pages an order), the pages of an order file
// of 16 to 256 MB read one after the other (memory stays that of one piece: measure it with
// /usr/bin/time -v), and a save of the store record.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>

#include "malldata/store.h"
#include "offline/ownerkit/orderpages.h"
#include "offline/ownerkit/orders.h"
#include "offline/ownerkit/ownerkit.h"
#include "platform/clock.h"
#include "platform/dosfs.h"
#include "platform/files_testing.h"
#include "platform/processes.h"
#include "platform/status.h"
#include "platform/tempdir_testing.h"
#include "platform/textscreen.h"

namespace ownerkit {
namespace {

// Builds `count` orders of 60 lines: the \x01 mark, the heading and 58 item lines. The mark makes
// the viewer clear the screen and number the order.
std::string Orders(int count) {
  std::string text;
  for (int n = 0; n < count; ++n) {
    text += "\x01\r\n----------------------------- NEW ORDER -----------------------------\r\n";
    for (int line = 0; line < 58; ++line)
      text += "Item # " + std::to_string(line) + " of a bench order\r\n";
  }
  return text;
}

void BM_ViewOrders(benchmark::State& state) {
  platform::testing::TemporaryDirectory folder("ownerkit_bench");
  platform::testing::WriteTestFile(folder.path() + "/SHOP1.ORD",
                                   Orders(static_cast<int>(state.range(0))));
  platform::TestClock clock;
  platform::TestTextScreen screen(clock);
  platform::TestProcesses processes;
  Owner owner(screen, processes, Settings{});
  owner.folder = folder.path();
  owner.storeCode = "SHOP1";
  for (auto _ : state) {
    for (int64_t page = 0; page < 3 * state.range(0); ++page) {
      screen.PushKey(platform::keys::kEnter);
    }
    if (!ViewOrders(owner).ok()) state.SkipWithError("view failed");
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ViewOrders)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_OrderPagesOfALargeFile(benchmark::State& state) {
  platform::testing::TemporaryDirectory folder("ownerkit_bench");
  const std::string path = folder.path() + "/SHOP1.ORD";
  const std::string block = Orders(100);
  {
    // Written a block at a time, so the bench's own memory stays small too.
    std::ofstream out(path, std::ios::binary);
    for (size_t written = 0; written < static_cast<size_t>(state.range(0)) << 20;
         written += block.size()) {
      out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
  }
  int64_t pages = 0;
  for (auto _ : state) {
    platform::Result<OrderPages> file = OrderPages::Open(path);
    PagePlace place = *file->First();
    for (;;) {
      platform::Result<OrderPage> page = file->PageAt(place);
      ++pages;
      if (!page || page->endOfFile) break;
      place = page->next;
    }
  }
  state.SetItemsProcessed(pages);
  state.SetBytesProcessed(state.iterations() * (state.range(0) << 20));
}
BENCHMARK(BM_OrderPagesOfALargeFile)->Arg(16)->Arg(256)->Unit(benchmark::kMillisecond);

void BM_WriteStoreFile(benchmark::State& state) {
  platform::testing::TemporaryDirectory folder("ownerkit_bench");
  const platform::DosPath path(folder.path(), "SHOP1.STR");
  const malldata::StoreRecord store;
  for (auto _ : state) {
    if (!malldata::WriteStoreFile(path, store).ok()) state.SkipWithError("save failed");
  }
}
BENCHMARK(BM_WriteStoreFile)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace ownerkit
