// A caller who hangs up: a whole shopping trip cut off at each of its prompts in turn. Whatever
// the moment, the mall is left consistent: no half-written or temporary file, a cart of whole
// lines, an order either whole in the store order file or not there, and every item taken from
// the stock either in the cart or in that order.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "door/mall/mall_testing.h"
#include "door/mall/shop_testing.h"
#include "malldata/cart.h"
#include "malldata/cartnote.h"
#include "malldata/orderform.h"
#include "malldata/product.h"
#include "malldata/registry.h"
#include "platform/status.h"

namespace mall::testing {
namespace {

std::set<std::string> FileNames(const MallDir& mall) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(mall.path()))
    names.insert(entry.path().filename().string());
  return names;
}

// Two of product 1 ordered, then checkout paid by card and appended to the store order file.
std::vector<Step> WholeTrip() {
  return IntoTheStore(
      Concat(Concat({Keys("3"), Keys("1\r"), Keys("O"), Keys("2\r"), Keys("x"), Enter()},
                    CheckoutSteps(ByCard())),
             {Keys("Q")}));
}

TEST(HangUp, AtEveryPromptOfAShoppingTripLeavesNoPartialFile) {
  const std::vector<Step> trip = WholeTrip();
  constexpr int kStock = 5;
  for (size_t typed = 0; typed < trip.size(); ++typed) {
    SCOPED_TRACE("hung up after " + std::to_string(typed) + " answers");
    MallDir mall;
    mall.WriteDropFiles();
    mall.WriteScreenFiles();
    mall.AddStore("SHOP1", CheckoutStore(), "Springfield, IL", ToyBarnProducts());
    const std::set<std::string> before = FileNames(mall);

    DoorRun run(mall, std::vector<Step>(trip.begin(), trip.begin() + typed));
    ASSERT_TRUE(run.ended);
    EXPECT_TRUE(run.scriptUsedUp);
    EXPECT_EQ(run.exitCode, 0);

    std::set<std::string> left = FileNames(mall);
    for (const std::string& name : before) left.erase(name);
    // A cart left behind keeps its note, which names the cart's store.
    if (mall.Exists(malldata::CartFileName(1))) left.erase(malldata::CartNoteFileName(1));
    left.erase(malldata::CartFileName(1));
    left.erase("SHOP1.ORD");
    EXPECT_TRUE(left.empty()) << "left behind: " << *left.begin();
    EXPECT_FALSE(mall.Exists("PORTICO.ERR"));

    int inCart = 0;
    if (mall.Exists(malldata::CartFileName(1))) {
      const std::string cart = mall.Read(malldata::CartFileName(1));
      ASSERT_EQ(cart.size() % malldata::kCartLineSize, 0u);
      for (size_t at = 0; at < cart.size(); at += malldata::kCartLineSize) {
        auto line = malldata::ParseCartLine(cart.substr(at, malldata::kCartLineSize));
        ASSERT_TRUE(line.ok());
        if (!malldata::IsDeleted(*line)) inCart += line->quantity;
      }
    }
    int inOrders = 0;
    if (mall.Exists("SHOP1.ORD")) {
      const std::string text = mall.Read("SHOP1.ORD");
      const std::vector<std::string> orders = malldata::SplitOrders(text);
      ASSERT_EQ(orders.size(), 1u);
      EXPECT_EQ(orders[0], text);  // nothing before or after the one order
      EXPECT_NE(text.find("4111222233334444"), std::string::npos);
      EXPECT_TRUE(text.ends_with("\r\n"));
      EXPECT_FALSE(mall.Exists(malldata::CartFileName(1)));  // the order took the cart
      inOrders = 2;
    }
    auto product = malldata::ReadProduct(mall.File("SHOP1.DPT"), 1);
    ASSERT_TRUE(product.ok());
    EXPECT_EQ(product->inventory + inCart + inOrders, kStock);
  }
}

}  // namespace
}  // namespace mall::testing
