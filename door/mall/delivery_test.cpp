// Order delivery as a caller meets it: the sending method, the order download offered through the
// protocol menu and removed afterwards, two orders of one session as two blocks, and store texts
// that must not split an order or open a false one.
#include "door/mall/delivery.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "door/mall/mall_testing.h"
#include "door/mall/shop_testing.h"
#include "malldata/cart.h"
#include "malldata/fields.h"
#include "malldata/orderform.h"
#include "malldata/registry.h"
#include "malldata/store.h"
#include "platform/files_testing.h"
#include "platform/processes.h"
#include "platform/status.h"
#include "platform/text.h"

namespace mall::testing {
namespace {

class DeliveryTest : public ::testing::Test {
 protected:
  void SetUp() override { CheckoutMall(mall); }
  MallDir mall;
};

// The steps of a checkout up to the sending method, whose screen then takes `sending`.
std::vector<Step> UpToSending(CheckoutAnswers answers, std::vector<Step> sending) {
  std::vector<Step> steps = IntoTheStore(CheckoutSteps(answers));
  steps.pop_back();
  return Concat(steps, sending);
}

TEST_F(DeliveryTest, DownloadOffersTheFormAndLeavesNothingBehind) {
  struct Case {
    std::string protocol;
    std::string batch;  // empty: no transfer
  };
  for (const Case& c : std::vector<Case>{{"Q", ""}, {"\r", ""}, {"z", "zdown.bat"}}) {
    SCOPED_TRACE(c.protocol);
    MallDir fresh;
    CheckoutMall(fresh);
    std::string offered;
    RunOptions options;
    options.onRun = [&](const platform::RunRequest& request) {
      offered = platform::testing::ReadTestFile(fresh.File(request.argv.at(3)));
      return 0;
    };
    // "3" and Enter are no sending method; "2" is.
    DoorRun run(
        fresh,
        UpToSending({}, {Keys("3"), Enter(), Keys("2"), Keys(c.protocol), Enter(), Keys("Q")}),
        options);
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(Count(run.sent, "Please Select Method of Sending Order:"), 3u);
    EXPECT_NE(run.sent.find("Please Select Download Protocol. [ENTER] Aborts."), std::string::npos);
    if (c.batch.empty()) {
      EXPECT_TRUE(run.runs.empty());
    } else {
      ASSERT_EQ(run.runs.size(), 1u);
      EXPECT_EQ(run.runs[0].argv, (std::vector<std::string>{"sh", c.batch, "1", "ORDER.1"}));
      EXPECT_EQ(run.runs[0].workingDirectory, fresh.path());
      const std::vector<std::string> orders = malldata::SplitOrders(offered);
      ASSERT_EQ(orders.size(), 1u);
      EXPECT_NE(orders[0].find(" Grand Total -----------------  38\r\n"), std::string::npos);
    }
    // The pause comes whatever was chosen; then the download file and the cart are gone.
    EXPECT_NE(run.snapshots.at(run.snapshots.size() - 2).sent.find("to Continue"),
              std::string::npos);
    EXPECT_FALSE(fresh.Exists("ORDER.1"));
    EXPECT_FALSE(fresh.Exists("1.ORD"));
    EXPECT_FALSE(fresh.Exists("SHOP1.ORD"));
  }
}

TEST_F(DeliveryTest, CarrierLostDuringTheDownloadTakesTheFormWithItAndKeepsTheCart) {
  // The caller hangs up at the pause after the transfer: the form with the card details goes,
  // the cart stays (nobody knows whether the download worked).
  DoorRun run(mall, UpToSending(ByCard(), {Keys("2"), Keys("Z")}));
  ASSERT_TRUE(run.ended);
  EXPECT_TRUE(run.scriptUsedUp);
  EXPECT_EQ(run.runs.size(), 1u);
  EXPECT_FALSE(mall.Exists("ORDER.1"));
  EXPECT_TRUE(mall.Exists("1.ORD"));
  EXPECT_FALSE(mall.Exists("SHOP1.ORD"));
}

TEST_F(DeliveryTest, EachNodeDownloadsItsOwnOrderFile) {
  // Node 2's cart and download file, while node 1 has a cart of its own.
  mall.WriteDropFiles(2, "COM2:");
  WriteCart(mall, WagonAndBookCart(), 2);
  DoorRun run(mall, UpToSending({}, {Keys("2"), Keys("X"), Enter(), Keys("Q")}));
  ASSERT_EQ(run.runs.size(), 1u);
  EXPECT_EQ(run.runs[0].argv, (std::vector<std::string>{"sh", "xdown.bat", "2", "ORDER.2"}));
  EXPECT_FALSE(mall.Exists("ORDER.2"));
  EXPECT_FALSE(mall.Exists("2.ORD"));
  EXPECT_TRUE(mall.Exists("1.ORD"));
}

TEST_F(DeliveryTest, TwoOrdersOfOneSessionAreTwoBlocksAndTheCardStaysWithTheFirst) {
  const CheckoutAnswers byCard = ByCard();
  CheckoutAnswers byCheck;
  byCheck.shipTo[0] = "Second Order";
  std::vector<Step> steps = IntoTheStore(CheckoutSteps(byCard));
  const size_t secondVisit = steps.size();
  steps = Concat(steps, IntoTheStore(CheckoutSteps(byCheck)));
  steps.erase(steps.begin() + static_cast<long>(secondVisit));  // no opening pause this time
  steps.push_back(Keys("Q"));
  RunOptions options;
  // The caller fills a new cart before the second visit.
  options.beforeStep = [&](size_t index) {
    if (index == secondVisit) WriteCart(mall, {Line("T3", "TOYS", "Green ball", 2, 1, 3)});
  };
  DoorRun run(mall, steps, options);
  ASSERT_TRUE(run.ended);
  EXPECT_FALSE(run.scriptUsedUp);
  const std::vector<std::string> orders = malldata::SplitOrders(mall.Read("SHOP1.ORD"));
  ASSERT_EQ(orders.size(), 2u);
  EXPECT_NE(orders[0].find("Card Number: 4111222233334444\r\n"), std::string::npos);
  EXPECT_NE(orders[0].find("Red wagon"), std::string::npos);
  EXPECT_NE(orders[1].find("NAME: Second Order\r\n"), std::string::npos);
  EXPECT_NE(orders[1].find("\r\nCheck\r\n" + std::string(43, '-') + "\r\n"), std::string::npos);
  EXPECT_EQ(orders[1].find("Card"), std::string::npos);
  EXPECT_EQ(orders[1].find("Red wagon"), std::string::npos);
  EXPECT_FALSE(mall.Exists("1.ORD"));
}

TEST_F(DeliveryTest, StoreTextsWithLineBreaksOrOrderStartsStayInsideTheirLines) {
  auto store = CheckoutStore();
  store.storeName = platform::FitText("Toy\r\n\x01 Barn", 80);
  store.mailingAddress = platform::FitText("\x01\r\n12 Elm", 80);
  store.phone = platform::FitText("555\n\x01", 40);
  CheckoutMall(mall, store);
  WriteCart(mall, {Line("T1", "TO\r\nYS", "\x01Red\r\n\x01wagon", 19.95, 1, 12),
                   Line("B\x01", "BOOKS", "Big book\r", 5.5, 1, 4)});
  DoorRun run(mall, IntoTheStore(Concat(CheckoutSteps({}), {Keys("Q")})));
  ASSERT_TRUE(run.ended);
  const std::string file = mall.Read("SHOP1.ORD");
  const std::vector<std::string> orders = malldata::SplitOrders(file);
  ASSERT_EQ(orders.size(), 1u);
  const std::vector<std::string> lines = malldata::SplitLines(orders[0]);
  // The same number of lines as the form of the plain store, each store text on its own line at
  // its own width.
  EXPECT_EQ(lines.size(), 58u);
  EXPECT_EQ(lines[4], platform::FitText("Toy    Barn", 80));
  EXPECT_EQ(lines[6], platform::FitText("   12 Elm", 80));
  EXPECT_EQ(lines[10], platform::FitText("555", 40));
  EXPECT_EQ(lines[40], "StockNumber : T1          Department : TO  YS");
  EXPECT_EQ(lines[41], platform::FitText(" Red   wagon", 79));
  EXPECT_EQ(lines[45], "StockNumber : B           Department : BOOKS");
  EXPECT_EQ(Count(file, "\x01"), 1u);
}

TEST_F(DeliveryTest, AStoreOfAnotherBbsStillGetsTheOrderAppendedHere) {
  // The door always appends locally; postrel takes the file to the store's home BBS.
  auto registry = malldata::ReadRegistryFile(mall.File("SHOP1.INF"), malldata::kDefaultScrambleKey);
  ASSERT_TRUE(registry.ok());
  registry->net = "374";
  registry->node = "20";
  ASSERT_TRUE(
      malldata::WriteRegistryFile(mall.File("SHOP1.INF"), *registry, malldata::kDefaultScrambleKey)
          .ok());
  DoorRun run(mall, IntoTheStore(Concat(CheckoutSteps({}), {Keys("Q")})));
  EXPECT_EQ(malldata::SplitOrders(mall.Read("SHOP1.ORD")).size(), 1u);
}

}  // namespace
}  // namespace mall::testing
