// Checkout as a caller meets it, whole sessions on the test seams: a two-line cart's totals on
// the screens and its order form in the store order file, the shipping, tax and payment
// choices, the card details, the three ways back that leave the cart as it was, and the stores
// that cannot take an order.
#include "door/mall/checkout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "door/mall/mall_testing.h"
#include "door/mall/shop_testing.h"
#include "malldata/fields.h"
#include "malldata/orderform.h"
#include "platform/cellbuffer.h"
#include "platform/text.h"

namespace mall::testing {
namespace {

const std::string kGrandTotal = " Grand Total ----------------- ";

// What the caller's screen shows of `sent`: the ANSI sequences taken out.
std::string Visible(std::string_view sent) {
  std::string text;
  for (size_t i = 0; i < sent.size(); ++i) {
    if (sent[i] == '\x1b' && i + 1 < sent.size() && sent[i + 1] == '[') {
      i += 2;
      while (i < sent.size() && !std::isalpha(static_cast<unsigned char>(sent[i]))) ++i;
      continue;
    }
    text.push_back(sent[i]);
  }
  return text;
}

class CheckoutTest : public ::testing::Test {
 protected:
  void SetUp() override { CheckoutMall(mall); }

  // A session from the opening screens through `answers` and, at the main menu, "Q".
  DoorRun Shop(const CheckoutAnswers& answers, RunOptions options = {}) {
    return DoorRun(mall, IntoTheStore(Concat(CheckoutSteps(answers), {Keys("Q")})), options);
  }
  std::vector<std::string> Orders() const {
    if (!mall.Exists("SHOP1.ORD")) return {};
    return malldata::SplitOrders(mall.Read("SHOP1.ORD"));
  }
  // The lines of the only order of the store order file.
  std::vector<std::string> OnlyOrderLines() const {
    std::vector<std::string> orders = Orders();
    EXPECT_EQ(orders.size(), 1u);
    return orders.empty() ? std::vector<std::string>{} : malldata::SplitLines(orders[0]);
  }
  // The value after `label` on the order form, "" when the line is missing.
  std::string FormValue(const std::string& label) const {
    for (const std::string& line : OnlyOrderLines())
      if (line.starts_with(label)) return line.substr(label.size());
    return "<missing>";
  }

  MallDir mall;
};

TEST_F(CheckoutTest, TwoLinesShowBothTotalsAndAppendTheirOrderForm) {
  const std::string cartBefore = mall.Read("1.ORD");
  DoorRun run = Shop({});
  ASSERT_TRUE(run.ended);
  EXPECT_FALSE(run.scriptUsedUp);
  // Steps: 4 = "7", then 10 address answers, shipping 15, tax 16, first totals 17, payment 18,
  // final totals 19, sending 20; snapshot n holds the screen step n answers.
  const std::string first = run.snapshots[17].sent;
  EXPECT_NE(first.find(" Sub-Total   -----------------  26"), std::string::npos);
  EXPECT_NE(first.find(" Base Shipping/Handlins ------  3.5"), std::string::npos);
  EXPECT_NE(first.find(" Per Ounce Extra Shipping ----  4"), std::string::npos);
  EXPECT_NE(first.find(" Tax -------------------------  2"), std::string::npos);
  EXPECT_NE(first.find(kGrandTotal + " 36"), std::string::npos);
  EXPECT_EQ(first.find("Type Payment Extra"), std::string::npos);
  const std::string final = run.snapshots[19].sent;
  EXPECT_NE(final.find(" Type Payment Extra ----------  2"), std::string::npos);
  EXPECT_NE(final.find(kGrandTotal + " 38"), std::string::npos);
  EXPECT_NE(run.snapshots[16].sent.find(Ansi(11, 0) + " Do you live in the state of IL [Y/N]: "),
            std::string::npos);

  const std::string rule43(43, '-');
  const std::vector<std::string> expected{
      "\x01",
      "----------------------------- NEW ORDER -----------------------------",
      "",
      "Business: ",
      platform::FitText("Toy Barn", 80),
      "Mailing Address: ",
      platform::FitText("12 Elm Street", 80),
      "City/State/Zip: ",
      platform::FitText("Springfield, IL 62701", 80),
      "Phone: ",
      platform::FitText("555-0199", 40),
      "",
      "",
      "Date: 12-22-2026",
      "<time>",
      "",
      "    SHIP TO:",
      "NAME: Carol Caller",
      "ADDRESS: 1 Main St",
      "CITY/STATE/ZIP: Springfield, IL 62701",
      "PHONE: 555-0100",
      rule43,
      "",
      "    BILL TO:",
      "NAME: Carol Caller",
      "ADDRESS: PO Box 9",
      "CITY/STATE/ZIP: Springfield, IL 62702",
      "PHONE: 555-0101",
      rule43,
      "",
      "    METHOD OF PAYMENT:",
      "",
      "Check",
      rule43,
      "",
      "    SHIPPING METHOD:",
      "U.S. Mail",
      std::string(76, '-'),
      "===============================  ORDER FORM ================================",
      "Item #  1",
      "StockNumber : T1          Department : TOYS",
      platform::FitText("Red wagon", 79),
      "Quantity:  1  Weight:  12  Amount: $ 19.95",
      "",
      "Item #  2",
      "StockNumber : B1          Department : BOOKS",
      platform::FitText("Big book", 79),
      "Quantity:  1  Weight:  4  Amount: $ 5.5",
      "",
      std::string(76, '='),
      "",
      " Sub-Total   -----------------  26",
      " Base Shipping/Handlins ------  3.5",
      " Per Ounce Extra Shipping ----  4",
      " Tax -------------------------  2",
      " Type Payment Extra ----------  2",
      " " + std::string(54, '-'),
      " Grand Total -----------------  38",
  };
  std::vector<std::string> lines = OnlyOrderLines();
  ASSERT_EQ(lines.size(), expected.size());
  // The time of writing follows the session clock; its form is fixed.
  ASSERT_EQ(lines[14].size(), 14u);
  EXPECT_TRUE(lines[14].starts_with("Time: 10:")) << lines[14];
  lines[14] = "<time>";
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(lines[i], expected[i]) << "line " << i + 1;
  std::string joined;
  for (const std::string& line : expected) joined += line + "\r\n";
  EXPECT_EQ(mall.Read("SHOP1.ORD").size(), joined.size() + 8);  // "HH:MM:SS" for "<time>"

  // Sent: the cart is gone and the caller is at the main menu.
  EXPECT_FALSE(mall.Exists("1.ORD"));
  EXPECT_FALSE(cartBefore.empty());
  EXPECT_NE(run.snapshots.back().sent.find("[menu.ans]"), std::string::npos);
}

// The sent cart is empty for the rest of the session (nothing to check out or view again, its
// file kept for the node's next order) and its file and note go when the session ends.
TEST_F(CheckoutTest, ASentCartIsEmptyForTheRestOfTheSessionAndGoesAtItsEnd) {
  const std::vector<Step> sent = IntoTheStore(CheckoutSteps({}));
  DoorRun run(mall, Concat(sent, {Keys("B"), Enter(), Enter(), Keys("7"), Enter(), Keys("6"),
                                  Enter(), Keys("Q"), Keys("Q")}));
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(Orders().size(), 1u);
  const std::string after = run.SentFrom(sent.size());
  EXPECT_NE(after.find("You Haven't Ordered Yet!"), std::string::npos);
  EXPECT_NE(after.find("No Order Entered!"), std::string::npos);
  EXPECT_FALSE(mall.Exists("1.ORD"));
  EXPECT_FALSE(mall.Exists("CART.1"));
}

TEST_F(CheckoutTest, EveryCheckoutScreenOpensWithTheProcessingBox) {
  DoorRun run = Shop({});
  // The ship-to, shipping, tax, totals and payment screens, and the sending method.
  for (size_t step : {5u, 15u, 16u, 17u, 18u, 19u, 20u}) {
    SCOPED_TRACE(step);
    const platform::CellBuffer& screen = run.snapshots.at(step).screen;
    EXPECT_EQ(RowText(screen, 2).substr(1), "\xC9" + std::string(27, '\xCD') + "\xBB");
    EXPECT_EQ(RowText(screen, 3).substr(1, 25), "\xBA  Processing Your Order ");
    EXPECT_EQ(screen.At(3, 5).attr, platform::MakeAttr(4, 7));
    EXPECT_EQ(screen.At(2, 2).attr, platform::MakeAttr(13, 0));
    EXPECT_EQ(RowText(screen, 5), "");
  }
}

TEST_F(CheckoutTest, EachPaymentMethodCarriesItsOwnExtra) {
  struct Case {
    std::vector<std::string> payment;  // answers at the payment menu, the last one taken
    std::string name;
    std::string extra;
    std::string grand;
    bool card;
  };
  const std::vector<Case> cases{
      {{"10"}, "C.O.D.", " 4", " 40", false},       // 35.5 + 4 = 39.5 rounds to 40
      {{"8\r"}, "Money Order", "0", " 36", false},  // 35.5 rounds to the even 36
      {{"9\r"}, "Check", " 2", " 38", false},
      {{"3\r"}, "American Express", " 1.5", " 37", true},
      {{"1\r"}, "Diners Ancillary", " 1.5", " 37", true},
      // Refused: "01" and " 1" are not the texts "1".."10"; Visa is not offered here; Enter.
      {{"01", " 1", "5\r", "\r", "9\r"}, "Check", " 2", " 38", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + " after " + std::to_string(c.payment.size()) + " answers");
    MallDir fresh;
    CheckoutMall(fresh);
    CheckoutAnswers answers;
    answers.payment = c.payment.back();
    std::vector<Step> steps = IntoTheStore(CheckoutSteps(answers));
    // The refused answers go in front of the one taken (payment is the 14th answer after "7").
    const size_t paymentStep = kOrderMenuStep + 14;
    for (size_t i = 0; i + 1 < c.payment.size(); ++i)
      steps.insert(steps.begin() + static_cast<long>(paymentStep + i), Keys(c.payment[i]));
    if (c.card) {
      const size_t after = paymentStep + c.payment.size();
      const std::vector<Step> card{Keys("Y"), Keys("Carol Caller\r"), Keys("4111222233334444\r"),
                                   Keys("12/29\r")};
      steps.insert(steps.begin() + static_cast<long>(after), card.begin(), card.end());
    }
    steps.push_back(Keys("Q"));
    DoorRun run(fresh, steps);
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(Count(run.sent, "Please Select Method of Payment:"), c.payment.size());
    ASSERT_TRUE(fresh.Exists("SHOP1.ORD"));
    const std::vector<std::string> orders = malldata::SplitOrders(fresh.Read("SHOP1.ORD"));
    ASSERT_EQ(orders.size(), 1u);
    const std::vector<std::string> lines = malldata::SplitLines(orders[0]);
    EXPECT_EQ(lines[32], c.name);
    EXPECT_EQ(lines[33] == "CardHolder Name: Carol Caller", c.card) << lines[33];
    EXPECT_EQ(lines.back(), kGrandTotal + c.grand);
    EXPECT_EQ(lines[lines.size() - 3], " Type Payment Extra ---------- " + c.extra);
    EXPECT_NE(run.sent.find(kGrandTotal + c.grand), std::string::npos);
  }
}

TEST_F(CheckoutTest, ShippingMenuListsOnlyWhatTheStoreOffersAndTakesOnlyThat) {
  auto store = CheckoutStore();
  store.shipsUsPostal = 'N';
  mall.AddStore("SHOP1", store, "Springfield, IL", ToyBarnProducts());
  CheckoutAnswers answers;
  answers.shipping = "2";
  std::vector<Step> steps = IntoTheStore(CheckoutSteps(answers));
  const size_t shippingStep = kOrderMenuStep + 11;
  for (const char* refused : {"1", "3", "5", "\r"})
    steps.insert(steps.begin() + static_cast<long>(shippingStep), Keys(refused));
  steps.push_back(Keys("Q"));
  DoorRun run(mall, steps);
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(Count(run.sent, "Please Select Method of Shipment:"), 5u);
  EXPECT_EQ(Count(run.sent, "U.P.S. Ground"), 5u);
  EXPECT_EQ(run.sent.find("U.S. Mail"), std::string::npos);
  EXPECT_EQ(FormValue("    SHIPPING METHOD:"), "");
  const std::vector<std::string> lines = OnlyOrderLines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "U.P.S. Ground"), lines.end());
  EXPECT_EQ(FormValue(" Base Shipping/Handlins ------ "), " .75");
  EXPECT_EQ(FormValue(" Per Ounce Extra Shipping ---- "), " 0");
}

TEST_F(CheckoutTest, TaxFollowsTheAnswerAndTheStoreRate) {
  struct Case {
    std::string answer;
    double rate;
    std::string taxText;
    std::string grand;
  };
  const std::vector<Case> cases{
      {"Y", 8, " 2", " 38"}, {"y", 8, " 2", " 38"}, {"N", 8, "0", " 36"},
      {"x", 8, "0", " 36"},  {"Y", 0, "", " 36"},   {"N", 0, "0", " 36"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer + " at rate " + std::to_string(c.rate));
    MallDir fresh;
    auto store = CheckoutStore();
    store.taxRate = c.rate;
    CheckoutMall(fresh, store);
    CheckoutAnswers answers;
    answers.tax = c.answer;
    DoorRun run(fresh, IntoTheStore(Concat(CheckoutSteps(answers), {Keys("Q")})));
    ASSERT_TRUE(fresh.Exists("SHOP1.ORD"));
    const std::vector<std::string> lines =
        malldata::SplitLines(malldata::SplitOrders(fresh.Read("SHOP1.ORD")).at(0));
    EXPECT_EQ(lines[lines.size() - 4], " Tax ------------------------- " + c.taxText);
    EXPECT_EQ(lines.back(), kGrandTotal + c.grand);
  }
}

TEST_F(CheckoutTest, NoAtTheAddressQuestionAsksAllFourAgain) {
  CheckoutAnswers answers;
  std::vector<Step> steps = IntoTheStore(CheckoutSteps(answers));
  // A first ship-to screen answered and refused with "n".
  const std::vector<Step> refused{Keys("Wrong Name\r"), Keys("Wrong St\r"), Keys("Nowhere\r"),
                                  Keys("000\r"), Keys("n")};
  steps.insert(steps.begin() + static_cast<long>(kOrderMenuStep + 1), refused.begin(),
               refused.end());
  steps.push_back(Keys("Q"));
  DoorRun run(mall, steps);
  ASSERT_TRUE(run.ended);
  EXPECT_EQ(Count(run.sent, "SHIPPING ADDRESS INFORMATION"), 2u);
  EXPECT_EQ(Count(run.sent, "BILLING INFORMATION"), 1u);
  EXPECT_EQ(FormValue("NAME: "), "Carol Caller");
  EXPECT_NE(Visible(run.sent).find("Wrong Name"), std::string::npos);  // typed, echoed
  EXPECT_EQ(mall.Read("SHOP1.ORD").find("Wrong"), std::string::npos);
}

TEST_F(CheckoutTest, ThreeWaysBackLeaveTheCartAsItWas) {
  struct Case {
    const char* name;
    CheckoutAnswers answers;
  };
  CheckoutAnswers firstTotals;
  firstTotals.firstContinue = "n";
  CheckoutAnswers cardWarning;
  cardWarning.payment = "3\r";
  cardWarning.card = {"N"};
  CheckoutAnswers finalTotals;
  finalTotals.finalContinue = "N";
  for (const Case& c : {Case{"first totals", firstTotals}, Case{"card warning", cardWarning},
                        Case{"final totals", finalTotals}}) {
    SCOPED_TRACE(c.name);
    MallDir fresh;
    CheckoutMall(fresh);
    const std::string cart = fresh.Read("1.ORD");
    std::vector<Step> steps = IntoTheStore(CheckoutSteps(c.answers));
    // The answer after the way back is not asked for: the sending method step is dropped, and
    // the session ends at the order menu with the carrier.
    steps.pop_back();
    if (std::string(c.name) != "final totals") steps.pop_back();
    if (std::string(c.name) == "first totals") steps.pop_back();
    DoorRun run(fresh, steps);
    ASSERT_TRUE(run.ended);
    EXPECT_TRUE(run.scriptUsedUp);
    EXPECT_EQ(fresh.Read("1.ORD"), cart);
    EXPECT_FALSE(fresh.Exists("SHOP1.ORD"));
    EXPECT_FALSE(fresh.Exists("ORDER.1"));
    // Back in the order menu, drawn afresh.
    const std::string after = run.SentFrom(steps.size() - 1);
    EXPECT_NE(after.find("Order Menu"), std::string::npos);
    EXPECT_EQ(after.find("Please Select Method of Sending Order:"), std::string::npos);
  }
}

TEST_F(CheckoutTest, CardDetailsAreStarsOnTheLocalScreenOnly) {
  DoorRun run = Shop(ByCard());
  ASSERT_TRUE(run.ended);
  const size_t cardStep = kOrderMenuStep + 17;  // the card number is typed at this step
  const Snapshot& afterNumber = run.snapshots[cardStep + 1];
  EXPECT_NE(Visible(afterNumber.sent).find("4111222233334444"), std::string::npos);
  bool stars = false;
  for (int row = 1; row <= 23; ++row) {
    const std::string text = RowText(afterNumber.screen, row);
    EXPECT_EQ(text.find("4111"), std::string::npos) << row;
    if (text.find("Card Number       : ****************") != std::string::npos) stars = true;
  }
  EXPECT_TRUE(stars);
  EXPECT_NE(run.snapshots[kOrderMenuStep + 15].sent.find(
                "WARNING: YOUR CREDIT CARD NUMBER CAN BE SEEN ON THE LOCAL SIDE OF THIS"),
            std::string::npos);
  EXPECT_EQ(FormValue("Card Number: "), "4111222233334444");
  EXPECT_EQ(FormValue("Card Expiration: "), "12/29");
}

TEST_F(CheckoutTest, NoCartMeansNothingToCheckOut) {
  std::filesystem::remove(mall.File("1.ORD"));
  DoorRun run(mall, IntoTheStore({Keys("7"), Enter()}));
  EXPECT_NE(run.snapshots.at(kOrderMenuStep + 1).sent.find("You Haven't Ordered Yet!"),
            std::string::npos);
  EXPECT_NE(run.SentFrom(kOrderMenuStep + 2).find("Order Menu"), std::string::npos);
  EXPECT_FALSE(mall.Exists("SHOP1.ORD"));
}

TEST_F(CheckoutTest, StoresThatCannotTakeTheOrderSaySoAndKeepTheCart) {
  struct Case {
    const char* name;
    std::function<void(malldata::StoreRecord&)> change;
    const char* message;
    size_t answersBefore;  // answers after "7" before the message
  };
  const std::vector<Case> cases{
      {"no shipping", [](malldata::StoreRecord& s) { s.shipsUsPostal = s.shipsUpsGround = 'N'; },
       "offers no method of shipment", 10},
      {"no payment",
       [](malldata::StoreRecord& s) {
         for (const auto& method : malldata::kPaymentMethodTable) s.*method.offered = 'N';
       },
       "accepts no method of payment", 13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MallDir fresh;
    auto store = CheckoutStore();
    c.change(store);
    CheckoutMall(fresh, store);
    const std::string cart = fresh.Read("1.ORD");
    std::vector<Step> steps = IntoTheStore(CheckoutSteps({}));
    steps.resize(kOrderMenuStep + 1 + c.answersBefore);
    steps.push_back(Enter());  // the pause after the message
    DoorRun run(fresh, steps);
    EXPECT_NE(run.snapshots.back().sent.find(c.message), std::string::npos);
    EXPECT_NE(run.SentFrom(steps.size()).find("Order Menu"), std::string::npos);
    EXPECT_EQ(fresh.Read("1.ORD"), cart);
    EXPECT_FALSE(fresh.Exists("SHOP1.ORD"));
  }
}

TEST_F(CheckoutTest, AStoreDeletedMeanwhileIsNotCreatedAgain) {
  RunOptions options;
  // Another node deletes the store while the caller types the ship-to address.
  options.beforeStep = [&](size_t index) {
    if (index == kOrderMenuStep + 2) std::filesystem::remove(mall.File("SHOP1.STR"));
  };
  std::vector<Step> steps = IntoTheStore(CheckoutSteps({}));
  steps.resize(kOrderMenuStep + 11);
  steps.push_back(Enter());
  DoorRun run(mall, steps, options);
  EXPECT_NE(run.snapshots.back().sent.find("closed its doors"), std::string::npos);
  EXPECT_FALSE(mall.Exists("SHOP1.STR"));
  EXPECT_TRUE(mall.Exists("1.ORD"));
  EXPECT_FALSE(mall.Exists("SHOP1.ORD"));
}

TEST_F(CheckoutTest, CarrierLostInTheMiddleLeavesTheCartAndNoOrder) {
  const std::string cart = mall.Read("1.ORD");
  // Before the order is sent: in the addresses, at the tax question, at the payment menu, at
  // the final totals.
  for (size_t answers : {3u, 11u, 13u, 14u, 15u}) {
    SCOPED_TRACE(answers);
    std::vector<Step> steps = IntoTheStore(CheckoutSteps({}));
    steps.resize(kOrderMenuStep + 1 + answers);
    DoorRun run(mall, steps);
    ASSERT_TRUE(run.ended);
    EXPECT_TRUE(run.scriptUsedUp);
    EXPECT_EQ(mall.Read("1.ORD"), cart);
    EXPECT_FALSE(mall.Exists("SHOP1.ORD"));
  }
}

}  // namespace
}  // namespace mall::testing
