// A mall network at scale (label stress, `./storevia stress`): 20 BBSes on 127.0.0.1 made after
// the guide's files, each with its own binkd daemon and CrashMail II: a full mesh of five, three
// of them hubs of five leaves each. 100 stores homed on random BBSes, 10,000 orders placed on
// random BBSes and random store updates while every BBS runs the guide's round on a schedule of
// its own (staggered through the period, a round still running when its next turn comes is left
// out, as the round's lock does). At the end every order is at its store's home exactly once and
// every BBS holds every store's newest files. Reported: the rounds, the periods the network took
// to be quiet after the last order, orders per minute.
// Counts by environment: STOREVIA_NET_ORDERS, STOREVIA_NET_STORES, STOREVIA_NET_PERIOD (seconds).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "netmail/postrel/postrel_testing.h"
#include "network/guidenet_testing.h"

namespace network::testing {
namespace {

using SteadyClock = std::chrono::steady_clock;

int Setting(const char* name, int fallback) {
  const char* value = std::getenv(name);
  return value && *value ? std::atoi(value) : fallback;
}

// BBSes 0-4 a full mesh; 0, 1 and 2 hubs, each with five of the leaves 5-19.
std::vector<std::vector<int>> Links() {
  std::vector<std::vector<int>> links(20);
  for (int i = 0; i < 5; ++i) {
    for (int j = 0; j < 5; ++j) {
      if (i != j) links[i].push_back(j);
    }
  }
  for (int leaf = 5; leaf < 20; ++leaf) {
    const int hub = (leaf - 5) / 5;
    links[leaf].push_back(hub);
    links[hub].push_back(leaf);
  }
  return links;
}

TEST(NetworkAtScale, EveryOrderArrivesOnceAndEveryBbsEndsWithTheNewestStores) {
  if (!GuideNetwork::Available()) GTEST_SKIP() << "binkd, crashmail or the built postrel is missing";
  const int orders = Setting("STOREVIA_NET_ORDERS", 10000);
  const int storeCount = Setting("STOREVIA_NET_STORES", 100);
  const auto period = std::chrono::seconds(Setting("STOREVIA_NET_PERIOD", 20));
  postrel::testing::TempFolder root;
  GuideNetwork net(root.path(), MadeAfterTheGuide(Links(), {0, 1, 2}));
  ASSERT_EQ(net.Start(), "");
  const int bbsCount = net.size();

  std::mt19937 random(20270104);
  std::map<std::string, int> homes;
  std::map<std::string, std::string> newest;
  std::map<std::string, int> versions;
  std::vector<std::string> codes;
  for (int s = 0; s < storeCount; ++s) {
    const std::string code = "ST" + std::to_string(s);
    codes.push_back(code);
    homes[code] = static_cast<int>(random() % bbsCount);
    newest[code] = "products of " + code + ", version 1";
    net.AddStoreEverywhere(code, homes[code], newest[code]);
  }

  // The schedules: BBS i's round at i/20 of the period, every period.
  std::atomic<bool> running{true};
  std::atomic<int> rounds{0}, failedRounds{0};
  std::mutex failuresMutex;
  std::vector<std::string> failures;
  const auto start = SteadyClock::now();
  std::vector<std::thread> schedules;
  for (int i = 0; i < bbsCount; ++i) {
    schedules.emplace_back([&, i] {
      auto next = start + period * i / bbsCount;
      while (running) {
        std::this_thread::sleep_until(next);
        if (!running) break;
        std::string output;
        const int status = net.Round(i, &output, std::chrono::seconds(600));
        ++rounds;
        if (status != 0) {
          ++failedRounds;
          std::lock_guard<std::mutex> lock(failuresMutex);
          if (failures.size() < 5) failures.push_back("BBS " + std::to_string(i) + ": " + output);
        }
        // A turn that came while the round ran is left out.
        while (next <= SteadyClock::now()) next += period;
      }
    });
  }

  // The callers and the owners: orders on random BBSes other than the home, an update of a
  // random store now and then, spread over the first periods.
  std::map<std::string, std::vector<std::string>> sent;
  const int batches = 8 * 10;  // ten a period for eight periods
  for (int batch = 0; batch < batches; ++batch) {
    std::this_thread::sleep_until(start + period * batch / 10);
    const int from = orders * batch / batches, to = orders * (batch + 1) / batches;
    for (int n = from; n < to; ++n) {
      const std::string& code = codes[random() % codes.size()];
      int on = static_cast<int>(random() % (bbsCount - 1));
      if (on >= homes[code]) ++on;
      const std::string id = code + "-" + std::to_string(n);
      net.PlaceOrder(on, code, id, 100 + static_cast<int>(random() % 400));
      sent[code].push_back(id);
    }
    if (batch % 4 == 0) {
      const std::string& code = codes[random() % codes.size()];
      newest[code] = "products of " + code + ", version " + std::to_string(++versions[code] + 1) +
                     std::string(random() % 50, '.');
      net.UpdateStore(code, homes[code], newest[code]);
    }
    if (batch % 10 == 9) {
      std::printf("stress: period %d: %d orders placed, %d rounds run\n", batch / 10 + 1, to, rounds.load());
      std::fflush(stdout);
    }
  }
  const auto lastOrder = SteadyClock::now();

  // Until the network is quiet: nothing on its way and everything arrived, at most 40 periods.
  auto arrivedAll = [&] {
    for (const std::string& code : codes) {
      std::vector<std::string> arrived = net.OrderIds(homes[code], code), expected = sent[code];
      std::sort(arrived.begin(), arrived.end());
      std::sort(expected.begin(), expected.end());
      if (arrived != expected) return false;
      for (int i = 0; i < bbsCount; ++i) {
        if (!postrel::testing::Exists(net.MallFile(i, code + ".DPT")) ||
            postrel::testing::ReadFile(net.MallFile(i, code + ".DPT")) != newest[code]) {
          return false;
        }
      }
    }
    return true;
  };
  int quietPeriods = 0;
  bool converged = false;
  for (; quietPeriods < 40; ++quietPeriods) {
    std::this_thread::sleep_for(period);
    if (net.InFlight().empty() && arrivedAll()) {
      converged = true;
      break;
    }
    std::printf("stress: %d periods after the last order: %s\n", quietPeriods + 1, net.InFlight().c_str());
    std::fflush(stdout);
  }
  const auto end = SteadyClock::now();
  running = false;
  for (std::thread& schedule : schedules) schedule.join();

  int arrived = 0, twice = 0, missing = 0;
  for (const std::string& code : codes) {
    std::map<std::string, int> count;
    for (const std::string& id : net.OrderIds(homes[code], code)) ++count[id];
    for (const std::string& id : sent[code]) {
      arrived += count[id] >= 1;
      twice += count[id] > 1;
      missing += count[id] == 0;
    }
  }
  int stale = 0;
  for (const std::string& code : codes) {
    for (int i = 0; i < bbsCount; ++i) {
      stale += !postrel::testing::Exists(net.MallFile(i, code + ".DPT")) ||
               postrel::testing::ReadFile(net.MallFile(i, code + ".DPT")) != newest[code];
    }
  }
  const double minutes = std::chrono::duration<double>(end - start).count() / 60;
  std::printf("stress: %d BBSes, %d stores, %d orders: %d arrived, %d twice, %d missing; %d stale store "
              "copies; %d rounds (%d failed); quiet %d periods (of %lld s) after the last order; "
              "%.0f orders a minute over %.1f minutes (%.1f minutes to the last order)\n",
              bbsCount, storeCount, orders, arrived, twice, missing, stale, rounds.load(), failedRounds.load(),
              quietPeriods + 1, static_cast<long long>(period.count()), arrived / minutes, minutes,
              std::chrono::duration<double>(lastOrder - start).count() / 60);
  EXPECT_TRUE(converged) << net.InFlight();
  EXPECT_EQ(missing, 0);
  EXPECT_EQ(twice, 0);
  EXPECT_EQ(stale, 0);
  EXPECT_EQ(failedRounds.load(), 0) << (failures.empty() ? "" : failures[0]);
}

}  // namespace
}  // namespace network::testing
