// The built shopdoor killed with SIGKILL at exact system calls while it sends a cart's order to
// the store (strace injects the signal): as it notes where the order goes, as it writes the order,
// between the order's append and the cart's emptying, between the cart's emptying and the note's.
// The next call on the node then settles what was left: the order is in the store order file once
// and the cart is gone, or it is not there and the cart is shown to the new caller.
// Never the same cart twice in the orders.
//
// STOREVIA_DOOR_KILL_ROUNDS (default 1) repeats the kills; `./storevia stress` runs 25 rounds.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "door/mall/mall_testing.h"
#include "door/mall/shop_testing.h"
#include "door/portico/ptycaller_testing.h"
#include "malldata/cart.h"
#include "malldata/cartnote.h"
#include "malldata/orderform.h"
#include "platform/builtprogram_testing.h"
#include "platform/status.h"

namespace mall::testing {
namespace {

int Setting(const char* name, int fallback) {
  const char* value = std::getenv(name);
  const int number = value != nullptr ? std::atoi(value) : 0;
  return number > 0 ? number : fallback;
}

// Where a trial kills the door: on entering the `when`-th of `calls` on `file` (strace's syscall
// injection, so the kill lands at that exact system call, before it runs), and what the next
// caller then finds.
struct KillPoint {
  std::string what;
  std::string file;
  std::string calls;
  int when;
  bool orderIn;  // the order is in the store order file once the door is dead
  bool cartLeft;  // and the cart still holding its line
};

const std::vector<KillPoint>& KillPoints() {
  static const std::vector<KillPoint> points{
      // The first write of the note is the session start's, and so is its first truncation; the
      // second write notes the order, the second truncation empties the note after the cart's.
      {"as the order is noted beside the cart", "CART.1", "write", 2, false, true},
      {"as the order is written", "SHOP1.ORD", "pwrite64", 1, false, true},
      {"between the order's append and the cart's emptying", "1.ORD", "ftruncate", 1, true, true},
      {"between the cart's emptying and the note's", "CART.1", "ftruncate", 2, true, false},
  };
  return points;
}

// The callers' terminals all speak code page 437: no second probe at the graphics detection.
constexpr const char* kOneCharset = "STOREVIA_CALLER_CHARSET=cp437";

// Keys, one batch a marker.
bool Walk(portico::testing::PtyCaller& caller,
          const std::vector<std::pair<std::string, std::string>>& steps) {
  for (const auto& [marker, keys] : steps) {
    if (!caller.WaitFor(marker, 20000)) return false;
    caller.Send(keys);
  }
  return true;
}

// The node's cart file is there and holds its line (an emptied one holds nothing).
bool CartHeld(const MallDir& mall) { return mall.Exists("1.ORD") && !mall.Read("1.ORD").empty(); }

size_t Copies(const MallDir& mall, const std::string& marker) {
  size_t copies = 0;
  for (const std::string& order : malldata::SplitOrders(mall.Read("SHOP1.ORD")))
    copies += order.find(marker) != std::string::npos;
  return copies;
}

TEST(ShopdoorKillTrials, ACartIsNeverSentTwiceWhereverTheDoorIsKilled) {
  const std::string door = platform::testing::BuiltProgram("shopdoor");
  ASSERT_EQ(access(door.c_str(), X_OK), 0) << door;
  if (access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "strace is not installed";
  const int rounds = Setting("STOREVIA_DOOR_KILL_ROUNDS", 1);

  MallDir mall;
  mall.WriteDropFiles();
  mall.WriteScreenFiles();
  mall.AddStore("SHOP1", CheckoutStore(), "Springfield, IL", ToyBarnProducts());
  mall.Write("SHOP1.ORD", "\x01\r\nAn earlier order\r\n");
  int trial = 0;
  for (int round = 0; round < rounds; ++round) {
    for (const KillPoint& point : KillPoints()) {
      SCOPED_TRACE("killed " + point.what);
      const std::string marker = "Trial " + std::to_string(++trial) + " wagon";
      WriteCart(mall, {Line("T1", "TOYS", marker, 10, 1, 1)});
      ASSERT_TRUE(malldata::WriteCartNote(mall.File("CART.1"), {.storeCode = "SHOP1"}).ok());
      {
        portico::testing::PtyCaller caller;
        ASSERT_TRUE(caller.ok());
        ASSERT_TRUE(caller.Start("/usr/bin/strace",
                                 mall.path(),
                                 {"-f", "-qq", "-o", "/dev/null", "-P", point.file, "-e",
                                  "trace=" + point.calls, "-e",
                                  "inject=" + point.calls +
                                      ":signal=KILL:when=" + std::to_string(point.when),
                                  door, "door.cfg"},
                                 false, {kOneCharset}));
        ASSERT_TRUE(Walk(caller, {{"\x1b[6n", "\x1b[1;1R"},
                                  {"to Continue ", "\r"},
                                  {"uit Back to BBS", "B"},
                                  {"to Quit : ", "\r"},
                                  {"Phone # is", "\r"},
                                  {"Quit to Main Menu", "7A\rB\rC\rD\rYA\rB\rC\rD\rY1YY9\rY1"}}));
        const int status = caller.WaitForExit(20000);
        ASSERT_EQ(status, 128 + SIGKILL) << "the door was not killed at its system call";
      }
      EXPECT_EQ(Copies(mall, marker), point.orderIn ? 1u : 0u);
      EXPECT_EQ(CartHeld(mall), point.cartLeft);

      // The next caller on the node: the opening screen shows what is left, then the line drops.
      portico::testing::PtyCaller next;
      ASSERT_TRUE(next.ok() && next.Start(door, mall.path(), {"door.cfg"}, false, {kOneCharset}));
      ASSERT_TRUE(Walk(next, {{"\x1b[6n", "\x1b[1;1R"}}));
      ASSERT_TRUE(next.WaitFor("to Continue ", 20000));
      next.HangUp();
      EXPECT_EQ(next.WaitForExit(20000), 0);
      const bool shown = next.received().find("They are in your cart now") != std::string::npos;

      ASSERT_LE(Copies(mall, marker), 1u) << "the same cart sent twice";
      if (point.orderIn) {
        EXPECT_EQ(Copies(mall, marker), 1u);
        EXPECT_FALSE(mall.Exists("1.ORD")) << "a sent cart left for the next caller";
        EXPECT_FALSE(mall.Exists("CART.1"));
        EXPECT_FALSE(shown);
      } else {
        EXPECT_TRUE(CartHeld(mall)) << "an order neither sent nor kept";
        EXPECT_TRUE(shown) << "a cart kept without the next caller told";
      }
      EXPECT_FALSE(mall.Exists("ORDER.1"));
      std::remove(mall.File("1.ORD").c_str());
      std::remove(mall.File("CART.1").c_str());
    }
  }
  EXPECT_FALSE(mall.Exists("PORTICO.ERR")) << mall.Read("PORTICO.ERR");
  std::printf("%d kills at %zu system calls of the sending\n", trial, KillPoints().size());
}

}  // namespace
}  // namespace mall::testing
