// The load test's shop and caller, shared with the benchmarks that time it: one store "SHOP1"
// with one product in large stock, and a caller on a pseudo-terminal who answers the terminal
// queries of the start at once, orders that product a number of times and goes back to the BBS.
#pragma once

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "door/mall/shop_testing.h"
#include "door/portico/graphics.h"
#include "door/portico/ptycaller_testing.h"
#include "malldata/fields.h"

namespace mall::testing {

inline constexpr double kLoadStock = 100000;

// The screen files and the one store every node orders from.
inline void WriteLoadMall(const MallDir& mall) {
  mall.WriteScreenFiles();
  mall.AddStore("SHOP1", CheckoutStore(), "Springfield, IL",
                {MakeProduct("W1", "TOYS", "Widget", 2.5, kLoadStock, 3)});
}

// The keys of one order from the main menu back to it: into the first store, product 1 shown,
// then, once its screen file has been shown (a key pressed during one stops it), ordered once
// and checked out by money order, appended to the store order file. The door reads ahead, so
// each part's keys go out together.
inline constexpr const char* kToTheProduct = "B\r\r31\r";
inline std::string OrderAndCheckoutKeys() {
  std::string keys = "O1\rx\r7";
  for (int address = 0; address < 2; ++address)
    keys += "Node Caller\r1 Main St\rSpringfield\r555\rY";
  return keys + "1YY9\rY1";
}

struct NodeRun {
  int node = 0;
  int orders = 0;
  std::atomic<int> confirmed{0};
  int exitStatus = -2;
  double cpuSeconds = 0;  // the door's user and system time, once it has ended
  std::string failure;
};

// How a load caller's door is started: the program and the arguments before the configuration
// file (a wrapper such as strace puts the door's own path among them).
struct LoadDoor {
  std::string program;
  std::vector<std::string> leadingArguments = {};
};

// One caller: the opening screens, `run.orders` trips through checkout, then back to the BBS. The
// terminal answers the ANSI query and the character-set probe as a code page 437 terminal does
// (the probe's character moved the cursor two columns), so no query waits out its time.
inline void ShopOnPty(const LoadDoor& door, const MallDir& mall, const std::string& config,
                      NodeRun& run) {
  portico::testing::PtyCaller caller;
  std::vector<std::string> arguments = door.leadingArguments;
  arguments.push_back(config);
  if (!caller.ok() || !caller.Start(door.program, mall.path(), arguments)) {
    run.failure = "could not start the door";
    return;
  }
  constexpr int kWaitMs = 60000;  // generous: the machine may be loaded
  auto expect = [&](const std::string& marker) {
    if (caller.WaitFor(marker, kWaitMs)) return true;
    const std::string& seen = caller.received();
    const int status = caller.WaitForExit(0);
    run.failure =
        "never saw \"" + marker + "\" after " + std::to_string(run.confirmed) + " orders (" +
        (status < 0 ? "the door runs" : "the door ended with status " + std::to_string(status)) +
        "); the screen ended in: " + seen.substr(seen.size() - std::min<size_t>(seen.size(), 400));
    return false;
  };
  if (!expect("\x1b[6n")) return;
  caller.Send("\x1b[1;1R");
  if (!expect(std::string(portico::kCharsetProbe))) return;
  caller.Send("\x1b[1;3R");
  if (!expect("to Continue ")) return;
  caller.Send("\r");
  const std::string checkout = OrderAndCheckoutKeys();
  for (int order = 0; order < run.orders; ++order) {
    if (!expect("uit Back to BBS")) return;
    caller.Send(kToTheProduct);
    if (!expect("[order.ans]") || !expect("\x1b[21;2f")) return;
    caller.Send(checkout);
    if (!expect("Processing Your Order Now")) return;
    ++run.confirmed;
  }
  if (!expect("uit Back to BBS")) return;
  caller.Send("Q");
  if (!expect("reloads.")) return;
  rusage usage{};
  run.exitStatus = caller.WaitForExit(kWaitMs, &usage);
  if (run.exitStatus >= 0)
    run.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  if (run.exitStatus != 0) run.failure = "exit status " + std::to_string(run.exitStatus);
}  // the caller's destructor stops a door still running, by its PID

}  // namespace mall::testing
