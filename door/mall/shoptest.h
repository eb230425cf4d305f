// A small shop for the store visit tests: one store "SHOP1" (Toy Barn) with four products, and
// the keys that walk a caller from the opening screens to its order menu.
#pragma once

#include <vector>

#include "door/mall/malltest.h"
#include "malldata/numbers.h"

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

}  // namespace mall::testing
