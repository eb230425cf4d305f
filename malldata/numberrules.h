// The numbers a store owner gives a store and its products: the range each kind takes, and a
// typed answer read as the owner meant it ("$19.95", "1,295.00") and checked against that range.
// ownerkit and stocker ask again until an answer fits, so no price, rate or count the door later
// works with is a slip of the keyboard.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace malldata {

// One kind of number: its range, whether it is whole, and the sentence that asks for it again.
struct NumberRule {
  double lowest;
  double highest;
  bool whole;
  std::string_view askAgain;
};

// Prices and sale prices, in dollars.
inline constexpr NumberRule kPriceRule{0, 999999.99, false,
                                       "A price is a number of dollars from 0 to 999,999.99."};
// A product's weight in ounces, stored rounded to whole ounces in a signed 16-bit field.
inline constexpr NumberRule kWeightRule{0, 32767, false,
                                        "A weight is a number of ounces from 0 to 32,767."};
// A stock count; 9999999999 stands for an unlimited stock.
inline constexpr NumberRule kInventoryRule{
    0, 9999999999.0, true, "A stock count is a whole number from 0 to 9999999999 (unlimited)."};
// The days a sale lasts, from today.
inline constexpr NumberRule kSaleDaysRule{0, 3650, true,
                                          "The days on sale are a whole number from 0 to 3,650."};
// The sales tax rate, in percent: 8 for 8%.
inline constexpr NumberRule kTaxRateRule{0, 100, false,
                                         "A tax rate is a percentage from 0 to 100 (8 for 8%)."};
// The extra charges of a way to pay and the base and per-ounce rates of a way to ship, in dollars.
inline constexpr NumberRule kChargeRule{
    0, 9999.99, false, "A charge or a rate is a number of dollars from 0 to 9,999.99."};

// An answer read against a rule: the value, or why it is to be asked again.
struct NumberReading {
  std::optional<double> value;
  std::string problem;  // empty when there is a value
};

// Reads `answer`: blanks around it, an optional sign, an optional "$", digits with thousands
// separators between groups of three ("1,295"), one decimal point and an exponent ("1E3"); an
// empty answer is 0. Anything else (8%, 1,5, 12abc) is not a number; a number outside the rule's
// range, or with a fraction where the rule wants a whole number, is refused with the rule's
// sentence.
NumberReading ReadNumberAgainst(std::string_view answer, const NumberRule& rule);

// The number alone, without a rule: nothing when `answer` is not one.
std::optional<double> ReadOwnersNumber(std::string_view answer);

}  // namespace malldata
