// What an earlier call on the node left behind, met by the next caller: a cart shown before it
// can be sent and emptied with its stock given back, a cart kept to its own store, an order a
// killed call was appending never sent twice, and no order download file with a card number.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "door/mall/mall_testing.h"
#include "door/mall/shop_testing.h"
#include "malldata/cart.h"
#include "malldata/cartnote.h"
#include "malldata/checkout.h"
#include "malldata/orderform.h"
#include "malldata/product.h"
#include "platform/cellbuffer.h"
#include "platform/dosfs.h"
#include "platform/status.h"

namespace mall::testing {
namespace {

// The checkout store Toy Barn, and a cart an earlier call on node 1 filled there: 2 red wagons
// (product 1, whose stock the call took: 3 of 5 are left) and 1 big book (product 2, 2 of 3 left).
class InheritedCartTest : public ::testing::Test {
 protected:
  InheritedCartTest() {
    mall.WriteDropFiles();
    mall.WriteScreenFiles();
    auto products = ToyBarnProducts();
    products[0].inventory = 3;
    products[1].inventory = 2;
    mall.AddStore("SHOP1", CheckoutStore(), "Springfield, IL", products);
    WriteCart(mall, {Line("T1", "TOYS", "Red wagon", 20, 2, 2),
                     Line("B1", "BOOKS", "Big book", 5, 1, 4)});
    Note({.storeCode = "SHOP1"});
  }
  void Note(const malldata::CartNote& note) const {
    ASSERT_TRUE(malldata::WriteCartNote(mall.File("CART.1"), note).ok());
  }
  double Inventory(const std::string& file, int number) const {
    return malldata::ReadProduct(mall.File(file), number)->inventory;
  }
  // The opening screen's pause, into the store, the order menu's `item`, its pause; leaving the
  // store and the mall.
  static std::vector<Step> InTheStore(std::vector<Step> then) {
    std::vector<Step> steps = IntoTheStore(std::move(then));
    steps.push_back(Keys("9"));
    steps.push_back(Keys("Q"));
    return steps;
  }
  MallDir mall;
};

TEST_F(InheritedCartTest, TheNextCallerIsShownTheCartAndEmptyingItGivesTheStockBack) {
  // Product 3 ordered by this call, then the cart cancelled.
  DoorRun run(mall, InTheStore({Keys("3"), Keys("3\r"), Keys("O"), Keys("1\r"), Keys("x"), Enter(),
                                Keys("8"), Enter()}));
  ASSERT_TRUE(run.ended);
  // Before the main menu, on the opening screen: what the cart holds and where.
  const platform::CellBuffer& opening = run.snapshots.at(0).screen;
  EXPECT_EQ(RowText(opening, 12), " An earlier call on this node left these products in the cart:");
  EXPECT_EQ(RowText(opening, 13), "   at Toy Barn");
  EXPECT_EQ(RowText(opening, 14), "   2 x Red wagon  $20");
  EXPECT_EQ(RowText(opening, 15), "   1 x Big book  $5");
  EXPECT_NE(run.snapshots.at(0).sent.find("They are in your cart now"), std::string::npos);
  // Cancelled: the earlier call's lines give their stock back, this call's line does not.
  EXPECT_NE(run.sent.find("The stock of 2 product(s) of an earlier call went back to the store."),
            std::string::npos);
  EXPECT_EQ(Inventory("SHOP1.DPT", 1), 5);
  EXPECT_EQ(Inventory("SHOP1.DPT", 2), 3);
  EXPECT_EQ(Inventory("SHOP1.DPT", 3), 6);
  EXPECT_FALSE(mall.Exists("1.ORD"));
  EXPECT_FALSE(mall.Exists("CART.1"));
}

TEST_F(InheritedCartTest, LeavingTheStoreGivesTheStockOfTheInheritedLinesBackWithoutAWord) {
  DoorRun run(mall, InTheStore({}));
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(Inventory("SHOP1.DPT", 1), 5);
  EXPECT_EQ(Inventory("SHOP1.DPT", 2), 3);
  EXPECT_FALSE(mall.Exists("1.ORD"));
  EXPECT_FALSE(mall.Exists("CART.1"));
}

TEST_F(InheritedCartTest, ACartKeptIsTheCallersToSend) {
  // A second call keeps the cart it was shown and sends it, with one more product.
  DoorRun run(mall, IntoTheStore(
                        Concat({Keys("3"), Keys("3\r"), Keys("O"), Keys("1\r"), Keys("x"), Enter()},
                               Concat(CheckoutSteps({}), {Keys("Q")}))));
  ASSERT_TRUE(run.ended);
  const std::vector<std::string> orders = malldata::SplitOrders(mall.Read("SHOP1.ORD"));
  ASSERT_EQ(orders.size(), 1u);
  for (const char* product : {"Red wagon", "Big book", "Blue kite"})
    EXPECT_NE(orders[0].find(product), std::string::npos) << product;
  EXPECT_EQ(Inventory("SHOP1.DPT", 1), 3);
  EXPECT_FALSE(mall.Exists("1.ORD"));
  EXPECT_FALSE(mall.Exists("CART.1"));
}

// A cart holds the products of one store: another store takes no product into it and does not
// send it, but empties it, the stock going back to the cart's own store.
TEST_F(InheritedCartTest, AnotherStoresCartIsNeitherExtendedNorSentHere) {
  auto elsewhere = ToyBarnProducts();
  elsewhere[0].inventory = 1;
  std::string bytes;
  for (const auto& product : elsewhere) bytes += malldata::SerializeProduct(product);
  mall.Write("SHOP2.DPT", bytes);
  Note({.storeCode = "SHOP2"});
  DoorRun run(mall, InTheStore({Keys("3"), Keys("3\r"), Keys("O"), Keys("1\r"), Enter(), Keys("7"),
                                Enter(), Keys("8"), Enter()}));
  ASSERT_TRUE(run.ended);
  EXPECT_NE(run.sent.find("I'm Sorry but your cart holds another store's order: send or cancel "
                          "it there. "),
            std::string::npos);
  EXPECT_NE(run.sent.find("Your cart holds products of SHOP2."), std::string::npos);
  EXPECT_FALSE(mall.Exists("SHOP1.ORD"));
  EXPECT_EQ(Inventory("SHOP1.DPT", 3), 7);  // nothing ordered here
  EXPECT_EQ(Inventory("SHOP1.DPT", 1), 3);
  EXPECT_EQ(Inventory("SHOP2.DPT", 1), 3);  // the cart's stock went home
  EXPECT_EQ(Inventory("SHOP2.DPT", 2), 4);
  EXPECT_FALSE(mall.Exists("1.ORD"));
}

TEST_F(InheritedCartTest, ACartOfNoKnownStoreIsShownAndGivesNoStockBack) {
  std::remove(mall.File("CART.1").c_str());
  DoorRun run(mall, InTheStore({Keys("8"), Enter()}));
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(RowText(run.snapshots.at(0).screen, 13), "   2 x Red wagon  $20");
  EXPECT_NE(run.sent.find("No stock went back for 2 product(s) the store no longer has."),
            std::string::npos);
  EXPECT_EQ(Inventory("SHOP1.DPT", 1), 3);
  EXPECT_FALSE(mall.Exists("1.ORD"));
}

// A call killed while it sent the cart's order: before the order went in, or once it was in the
// store order file with the cart still there. The next call on the node never sends it twice.
TEST_F(InheritedCartTest, AnOrderAppendedByAKilledCallIsNeverSentAgain) {
  for (const bool orderWentIn : {false, true}) {
    SCOPED_TRACE(orderWentIn ? "killed after the order went in" : "killed before it went in");
    mall.Write("SHOP1.ORD", "\x01\r\nAn earlier order\r\n");
    Note({.storeCode = "SHOP1"});
    // What delivery does, up to the kill.
    malldata::CheckoutOrder order;
    auto lines = malldata::ReadCartLines(mall.File("1.ORD"));
    ASSERT_TRUE(lines.ok());
    const malldata::AppendSteps steps{
        .beforeWrite = [&](const platform::FileHandle& file, int64_t offset,
                           std::string_view text) -> platform::Status {
          auto place = malldata::SendingPlace(file, "SHOP1.ORD", offset, text);
          if (!place) return place.failure();
          if (auto noted = malldata::NoteSending(mall.File("CART.1"), *place); !noted) return noted;
          if (orderWentIn) return platform::Status::Ok();
          return platform::Failure{platform::failure::kDeviceIoError, "killed"};
        }};
    (void)malldata::appendOrderForm(mall.File("SHOP1.ORD"), order, CheckoutStore(), *lines,
                                    TestDay(), steps);
    const size_t ordersBefore = malldata::SplitOrders(mall.Read("SHOP1.ORD")).size();
    ASSERT_EQ(ordersBefore, orderWentIn ? 2u : 1u);

    DoorRun run(mall, {Enter(), Keys("Q")});
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(malldata::SplitOrders(mall.Read("SHOP1.ORD")).size(), ordersBefore);
    EXPECT_EQ(mall.Exists("1.ORD"), !orderWentIn);
    EXPECT_EQ(run.snapshots.at(0).sent.find("They are in your cart now") != std::string::npos,
              !orderWentIn);
    EXPECT_FALSE(mall.Exists("PORTICO.ERR"));
    if (!orderWentIn) {
      auto note = malldata::ReadCartNote(mall.File("CART.1"));
      ASSERT_TRUE(note.ok());
      EXPECT_FALSE(note->sending);
      EXPECT_EQ(note->storeCode, "SHOP1");
    }
  }
}

TEST_F(InheritedCartTest, AnOrderWhoseStoreOrderFileWasTakenAwayIsNotSentAgainAndIsLogged) {
  mall.Write("SHOP1.ORD", "\x01\r\nAn earlier order\r\n");
  auto lines = malldata::ReadCartLines(mall.File("1.ORD"));
  ASSERT_TRUE(lines.ok());
  const malldata::AppendSteps steps{.beforeWrite = [&](const platform::FileHandle& file,
                                                       int64_t offset,
                                                       std::string_view text) -> platform::Status {
    auto place = malldata::SendingPlace(file, "SHOP1.ORD", offset, text);
    if (!place) return place.failure();
    return malldata::NoteSending(mall.File("CART.1"), *place);
  }};
  ASSERT_TRUE(malldata::appendOrderForm(mall.File("SHOP1.ORD"), {}, CheckoutStore(), *lines,
                                        TestDay(), steps)
                  .ok());
  std::remove(mall.File("SHOP1.ORD").c_str());  // the owner took the orders meanwhile
  DoorRun run(mall, {Enter(), Keys("Q")});
  ASSERT_TRUE(run.ended);
  EXPECT_FALSE(mall.Exists("1.ORD"));
  EXPECT_FALSE(mall.Exists("SHOP1.ORD"));
  const std::string log = mall.Read("PORTICO.ERR");
  EXPECT_NE(log.find("the order of cart 1.ORD may or may not be in SHOP1.ORD"), std::string::npos)
      << log;
}

TEST(NodeFiles, ASessionStartRemovesItsNodesOrderDownloadFile) {
  MallDir mall;
  mall.WriteDropFiles();
  mall.WriteScreenFiles();
  AddToyBarn(mall);
  mall.Write("ORDER.1", "Card Number       : 4111222233334444\r\n");
  mall.Write("ORDER.2", "another node's download in progress\r\n");
  DoorRun run(mall, {Enter(), Keys("Q")});
  ASSERT_TRUE(run.ended);
  EXPECT_FALSE(mall.Exists("ORDER.1"));
  EXPECT_TRUE(mall.Exists("ORDER.2"));
}

}  // namespace
}  // namespace mall::testing
