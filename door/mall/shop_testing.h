// A small shop for the store visit and checkout tests: one store "SHOP1" (Toy Barn) with four
// products and the keys that walk a caller from the opening screens to its order menu; the same
// store with checkout terms to check totals against (U.S. Mail 3.5 + .25 an ounce, tax 8 in IL,
// check extra 2) and more methods to choose from, a cart written straight into the node's cart
// file, and the keys of a whole checkout.
#pragma once

#include <string>
#include <vector>

#include "door/mall/mall_testing.h"
#include "malldata/cart.h"
#include "malldata/numbers.h"
#include "malldata/registry.h"
#include "platform/text.h"

namespace mall::testing {

// Products: 1 T1 TOYS "Red wagon" 10.00, 5 in stock, 1 oz; 2 B1 BOOKS "Big book" 5.00;
// 3 T2 "toys" "Blue kite" 4.00, on sale at 3.50 until tomorrow; 4 T3 TOYS "Green ball" 2.00,
// its sale at 1.00 over since today.
inline std::vector<malldata::ProductRecord> ToyBarnProducts() {
  const double today = malldata::DayNumber(TestDay());
  auto kite = MakeProduct("T2", "toys", "Blue kite", 4.0, 7, 2);
  kite.onSale = 'y';
  kite.salePrice = 3.5;
  kite.saleEnd = today + 1;
  auto ball = MakeProduct("T3", "TOYS", "Green ball", 2.0, 9, 3);
  ball.onSale = 'Y';
  ball.salePrice = 1.0;
  ball.saleEnd = today;
  return {MakeProduct("T1", "TOYS", "Red wagon", 10.0, 5, 1),
          MakeProduct("B1", "BOOKS", "Big book", 5.0, 3, 4), kite, ball};
}

inline void AddToyBarn(const MallDir& mall,
                       const std::vector<malldata::ProductRecord>& products = ToyBarnProducts()) {
  auto store = MakeStore("Toy Barn", "Ann Owner & Bob Owner", "Toys and books", {"TOYS", "BOOKS"});
  mall.AddStore("SHOP1", store, "Springfield, IL", products);
}

// Opening pause, "B", Enter on the first store, the store front's pause: the next key goes to
// the order menu. Steps 0 to 3.
inline std::vector<Step> IntoTheStore(std::vector<Step> then) {
  std::vector<Step> steps{Enter(), Keys("B"), Enter(), Enter()};
  steps.insert(steps.end(), then.begin(), then.end());
  return steps;
}

inline constexpr size_t kOrderMenuStep = 4;

inline malldata::StoreRecord CheckoutStore() {
  auto store = MakeStore("Toy Barn", "Ann Owner & Bob Owner", "Toys and books", {"TOYS", "BOOKS"});
  store.mailingAddress = platform::FitText("12 Elm Street", 80);
  store.cityStateZip = platform::FitText("Springfield, IL 62701", 80);
  store.shipsUsPostal = 'Y';
  store.usPostalBase = 3.5;
  store.usPostalPerOunce = 0.25;
  store.shipsUpsGround = 'y';
  store.upsGroundBase = 0.75;
  store.upsGroundPerOunce = 0;
  store.taxRate = 8;
  store.taxState = "IL";
  store.acceptsChecks = 'Y';
  store.checkExtra = 2;
  store.acceptsDinersAncillary = 'Y';
  store.acceptsAmericanExpress = 'Y';
  store.creditCardExtra = 1.5;
  store.acceptsMoneyOrders = 'Y';
  store.acceptsCod = 'Y';
  store.codExtra = 4;
  return store;
}

inline malldata::CartLine Line(std::string_view stock, std::string_view department,
                               std::string_view description, double amount, int quantity,
                               int weight) {
  malldata::CartLine line;
  line.stockNumber = platform::FitText(stock, 10);
  line.department = platform::FitText(department, 30);
  line.description = platform::FitText(description, 80);
  line.amount = amount;
  line.quantity = static_cast<int16_t>(quantity);
  line.weight = static_cast<int16_t>(weight);
  return line;
}

// A cart of two lines: a wagon at 19.95 (12 oz) and a book at 5.50 (4 oz).
inline std::vector<malldata::CartLine> WagonAndBookCart() {
  return {Line("T1", "TOYS", "Red wagon", 19.95, 1, 12),
          Line("B1", "BOOKS", "Big book", 5.5, 1, 4)};
}

inline void WriteCart(const MallDir& mall, const std::vector<malldata::CartLine>& lines,
                      int node = 1) {
  std::string bytes;
  for (const auto& line : lines) bytes += malldata::SerializeCartLine(line);
  mall.Write(malldata::CartFileName(node), bytes);
}

// A mall with the checkout store, the drop files, the screens and the wagon and book cart.
inline void CheckoutMall(const MallDir& mall,
                         const malldata::StoreRecord& store = CheckoutStore()) {
  mall.WriteDropFiles();
  mall.WriteScreenFiles();
  mall.AddStore("SHOP1", store, "Springfield, IL", ToyBarnProducts());
  WriteCart(mall, WagonAndBookCart());
}

// The answers of one checkout, from order menu item 7 to the sending method.
struct CheckoutAnswers {
  std::vector<std::string> shipTo{"Carol Caller", "1 Main St", "Springfield, IL 62701", "555-0100"};
  std::vector<std::string> billTo{"Carol Caller", "PO Box 9", "Springfield, IL 62702", "555-0101"};
  std::string shipping = "1";
  std::string tax = "Y";
  std::string firstContinue = "Y";
  std::string payment = "9\r";
  // Card warning answer and the three details, for a credit card.
  std::vector<std::string> card;
  std::string finalContinue = "Y";
  std::string sending = "1";
};

// Paid by American Express, with the card details typed.
inline CheckoutAnswers ByCard() {
  CheckoutAnswers answers;
  answers.payment = "3\r";
  answers.card = {"Y", "Carol Caller\r", "4111222233334444\r", "12/29\r"};
  return answers;
}

inline std::vector<Step> CheckoutSteps(const CheckoutAnswers& a) {
  std::vector<Step> steps{Keys("7")};
  for (const auto* address : {&a.shipTo, &a.billTo}) {
    for (const auto& answer : *address) steps.push_back(Keys(answer + "\r"));
    steps.push_back(Keys("Y"));
  }
  for (const std::string& key : {a.shipping, a.tax, a.firstContinue, a.payment})
    steps.push_back(Keys(key));
  for (const auto& answer : a.card) steps.push_back(Keys(answer));
  steps.push_back(Keys(a.finalContinue));
  steps.push_back(Keys(a.sending));
  return steps;
}

inline std::vector<Step> Concat(std::vector<Step> a, const std::vector<Step>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace mall::testing
