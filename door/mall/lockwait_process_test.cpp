// The built shopdoor waiting for a lock a stopped process holds (a door or postrel stopped by
// SIGSTOP): the node still ends when its caller hangs up, and after the lock limit it tells the
// caller, logs the holder's process and goes on.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "door/mall/mall_testing.h"
#include "door/mall/shop_testing.h"
#include "door/portico/ptycaller_testing.h"
#include "platform/builtprogram_testing.h"
#include "platform/lockholder_testing.h"

namespace mall::testing {
namespace {

using portico::testing::Exchange;

// From the opening screens to product 1 of Toy Barn, ordered twice over.
const std::vector<Exchange> kToTheOrder{
    {"\x1b[6n", "\x1b[1;1R"},
    {"to Continue ", "\r"},
    {"uit Back to BBS", "B"},
    {"to Quit : ", "\r"},
    {"Phone # is", "\r"},
    {"Quit to Main Menu", "3"},
    {"Product Number To Read : ", "1\r"},
    {"\x1b[21;2f", "O"},
    {"Quantity to Buy: ", "2\r"},
};
// From the opening screens through checkout of the cart on disk, sent to the store.
const std::vector<Exchange> kToTheSending{
    {"\x1b[6n", "\x1b[1;1R"}, {"to Continue ", "\r"},
    {"uit Back to BBS", "B"}, {"to Quit : ", "\r"},
    {"Phone # is", "\r"},     {"Quit to Main Menu", "7A\rB\rC\rD\rYA\rB\rC\rD\rY1YY9\rY1"},
};

struct Case {
  std::string what;
  std::string lockedFile;
  int64_t offset, length;  // the bytes the stopped process holds
  const std::vector<Exchange>* trip;
  std::string waitsAfter;  // the door waits for the lock once this has come ("": at once)
  std::string untouched;   // a file that must stay as it was
};

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases{
      {"a product record", "SHOP1.DPT", 0, 513, &kToTheOrder, "", "SHOP1.DPT"},
      {"the store order file", "SHOP1.ORD", 0, 0, &kToTheSending, "Processing Your Order Now",
       "1.ORD"},
  };
  return cases;
}

class LockWaitProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    program_ = platform::testing::BuiltProgram("shopdoor");
    ASSERT_EQ(access(program_.c_str(), X_OK), 0) << program_;
  }
  // The door started and led up to the lock wait of `c`.
  bool LeadToTheWait(const Case& c, const MallDir& mall, portico::testing::PtyCaller& caller,
                     std::vector<std::string> settings = {}) {
    if (!caller.ok() || !caller.Start(program_, mall.path(), {"door.cfg"}, false, settings))
      return false;
    if (std::optional<std::string> missed = portico::testing::PlayTrip(caller, *c.trip)) {
      ADD_FAILURE() << "never saw " << *missed;
      return false;
    }
    return c.waitsAfter.empty() || caller.WaitFor(c.waitsAfter, 8000);
  }
  std::string program_;
};

TEST_F(LockWaitProcess, ANodeWaitingForAStoppedHoldersLockEndsWhenItsCallerHangsUp) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.what);
    MallDir mall;
    CheckoutMall(mall);
    mall.Write("SHOP1.ORD", "\x01\r\nAn earlier order\r\n");
    const std::string before = mall.Read(c.untouched);
    platform::testing::StoppedLockHolder holder(mall.File(c.lockedFile), c.offset, c.length);
    ASSERT_TRUE(holder.stopped());
    portico::testing::PtyCaller caller;
    ASSERT_TRUE(LeadToTheWait(c, mall, caller));
    // The door waits: nothing more comes while the lock is held.
    caller.ReadSome(700);
    EXPECT_EQ(caller.received().find("Product Ordered"), std::string::npos);
    caller.HangUp();
    const int exitCode = caller.WaitForExit(10000);
    ASSERT_GE(exitCode, 0) << "the door still waits after its caller hung up";
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(mall.Read(c.untouched), before);
    EXPECT_EQ(mall.Read("SHOP1.ORD"), "\x01\r\nAn earlier order\r\n");
  }
}

TEST_F(LockWaitProcess, AfterTheLockLimitTheCallerIsToldAndTheHoldersProcessIsLogged) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.what);
    MallDir mall;
    CheckoutMall(mall);
    mall.Write("SHOP1.ORD", "\x01\r\nAn earlier order\r\n");
    const std::string before = mall.Read(c.untouched);
    platform::testing::StoppedLockHolder holder(mall.File(c.lockedFile), c.offset, c.length);
    ASSERT_TRUE(holder.stopped());
    portico::testing::PtyCaller caller;
    ASSERT_TRUE(LeadToTheWait(c, mall, caller, {"STOREVIA_LOCK_SECONDS=1"}));
    EXPECT_TRUE(caller.WaitFor("busy on another node", 8000));
    EXPECT_EQ(mall.Read(c.untouched), before);
    // The session goes on: back to the order menu, out of the store and back to the BBS.
    for (const Exchange& step : std::vector<Exchange>{
             {"to Continue ", "\r"}, {"Quit to Main Menu", "9"}, {"uit Back to BBS", "Q"}}) {
      ASSERT_TRUE(WaitForPrompt(caller, step.marker)) << step.marker;
      caller.Send(step.keys);
    }
    EXPECT_TRUE(caller.WaitFor("reloads.", 8000));
    EXPECT_EQ(caller.WaitForExit(8000), 0);
    const std::string log = mall.Read("PORTICO.ERR");
    EXPECT_NE(log.find("Portico: ERROR #  24 "), std::string::npos) << log;
    EXPECT_NE(log.find("is locked by process " + std::to_string(holder.pid()) + " ("),
              std::string::npos)
        << log;
  }
}

}  // namespace
}  // namespace mall::testing
