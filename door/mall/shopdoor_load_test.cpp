// Many nodes shopping at once: the built shopdoor on one mall directory, one process per node,
// each caller on its own pseudo-terminal with its own drop file, all ordering the same product
// and checking out to the same store. Nothing may be lost or torn: the stock falls by exactly
// the orders taken, every cart file is gone, the store order file holds every order whole.
//
// STOREVIA_LOAD_NODES and STOREVIA_LOAD_ORDERS (orders in all, shared out over the nodes) make
// the run larger; `./storevia stress` runs it with 64 nodes and up to 10,000 orders, with a
// progress line.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "door/mall/loadcaller_testing.h"
#include "door/mall/mall_testing.h"
#include "malldata/cartnote.h"
#include "malldata/fields.h"
#include "malldata/orderform.h"
#include "malldata/product.h"
#include "malldata/registry.h"
#include "platform/builtprogram_testing.h"
#include "platform/status.h"

namespace mall::testing {
namespace {

int Setting(const char* name, int fallback) {
  const char* value = std::getenv(name);
  const int number = value != nullptr ? std::atoi(value) : 0;
  return number > 0 ? number : fallback;
}

// An order with its date and time lines taken out, to compare it with the others.
std::string WithoutStamp(const std::string& order) {
  std::string kept;
  for (const std::string& line : malldata::SplitLines(order)) {
    if (line.find("Date: ") != std::string::npos || line.find("Time: ") != std::string::npos)
      continue;
    kept += line + "\n";
  }
  return kept;
}

TEST(ShopdoorLoad, NodesOrderingAtOnceLoseNoOrderAndNoStock) {
  const std::string door = platform::testing::BuiltProgram("shopdoor");
  ASSERT_EQ(access(door.c_str(), X_OK), 0) << door;
  const int nodes = Setting("STOREVIA_LOAD_NODES", 16);
  const int perNode = std::max(1, Setting("STOREVIA_LOAD_ORDERS", 800) / nodes);
  const bool progress = std::getenv("STOREVIA_LOAD_PROGRESS") != nullptr;

  MallDir mall;
  WriteLoadMall(mall);
  std::vector<std::unique_ptr<NodeRun>> runs;
  std::vector<std::thread> callers;
  const auto started = std::chrono::steady_clock::now();
  for (int node = 1; node <= nodes; ++node) {
    auto run = std::make_unique<NodeRun>();
    run->node = node;
    run->orders = perNode;
    const std::string config = mall.WriteNodeDropFiles(node);
    callers.emplace_back(ShopOnPty, LoadDoor{.program = door}, std::cref(mall), config,
                         std::ref(*run));
    runs.push_back(std::move(run));
  }
  const int total = nodes * perNode;
  std::atomic<bool> done{false};
  std::thread reporter([&] {
    while (progress && !done) {
      int confirmed = 0;
      for (const auto& run : runs) confirmed += run->confirmed;
      const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                               std::chrono::steady_clock::now() - started)
                               .count();
      std::fprintf(stderr, "load: %d nodes, %d of %d orders, %lld s\n", nodes, confirmed, total,
                   static_cast<long long>(seconds));
      for (int tick = 0; tick < 50 && !done; ++tick)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
  for (std::thread& caller : callers) caller.join();
  done = true;
  reporter.join();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::fprintf(stderr, "load: %d door processes, %d orders in %.1f s\n", nodes, total, seconds);

  for (const auto& run : runs) {
    EXPECT_EQ(run->failure, "") << "node " << run->node;
    EXPECT_FALSE(mall.Exists(malldata::CartFileName(run->node))) << "node " << run->node;
    EXPECT_FALSE(mall.Exists(malldata::CartNoteFileName(run->node))) << "node " << run->node;
  }
  auto product = malldata::ReadProduct(mall.File("SHOP1.DPT"), 1);
  ASSERT_TRUE(product.ok());
  EXPECT_EQ(product->inventory, kLoadStock - total);
  const std::vector<std::string> orders = malldata::SplitOrders(mall.Read("SHOP1.ORD"));
  ASSERT_EQ(orders.size(), static_cast<size_t>(total));
  const std::string first = WithoutStamp(orders.front());
  EXPECT_NE(first.find("Widget"), std::string::npos);
  size_t torn = 0;
  for (const std::string& order : orders) torn += WithoutStamp(order) != first;
  EXPECT_EQ(torn, 0u) << "orders that differ from the first beyond their date and time";
  EXPECT_FALSE(mall.Exists("PORTICO.ERR"));
}

}  // namespace
}  // namespace mall::testing
