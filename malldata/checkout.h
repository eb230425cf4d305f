// The priced order of a checkout: the shipping and payment tables of the store terms and the
// totals (held in 32 bits, so a large order cannot end the session).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "malldata/cart.h"
#include "malldata/fields.h"
#include "malldata/store.h"
#include "platform/status.h"

namespace malldata {

// One row of the shipping table: the store fields that offer and price it.
struct ShippingMethod {
  int number;                 // 1..4
  std::string_view menuLine;  // "[^1^] U.S. Mail"
  std::string_view name;      // "U.S. Mail"
  char StoreRecord::*offered;
  double StoreRecord::*baseRate;
  double StoreRecord::*ratePerOunce;
};
extern const std::array<ShippingMethod, 4> kShippingMethodTable;

// One row of the payment table; extra is null for the money order, whose extra is "0".
struct PaymentMethod {
  int number;                 // 1..10; 1..7 are the credit cards
  std::string_view menuLine;  // "[^5^] Visa Credit Card"
  std::string_view name;      // "Visa"
  char StoreRecord::*offered;
  double StoreRecord::*extra;
};
extern const std::array<PaymentMethod, 10> kPaymentMethodTable;

// The method of that number when the store offers it (flag "Y" in any case), else null.
const ShippingMethod* OfferedShippingMethod(const StoreRecord& store, int number);
const PaymentMethod* OfferedPaymentMethod(const StoreRecord& store, int number);
bool IsCreditCard(int paymentMethod);

// Everything the order form needs; built afresh by every checkout.
struct CheckoutOrder {
  std::string shipToName, shipToStreet, shipToCityStateZip, shipToPhone;  // as typed
  std::string billToName, billToStreet, billToCityStateZip, billToPhone;  // as typed
  int shippingMethod = 0;  // 1..4, 0 before the choice
  std::string shippingMethodName;
  std::string baseShippingText;  // numberText of the base rate
  int32_t totalWeight = 0;       // ounces, lines not deleted
  std::string perOunceText;      // numberText of rate per ounce x total weight
  int32_t subTotal = 0;          // whole dollars
  int32_t tax = 0;
  std::string taxText;    // "0", empty, or numberText of the tax
  int paymentMethod = 0;  // 1..10, 0 before the choice
  std::string paymentName;
  std::string paymentExtraText;
  std::string cardHolderName, cardNumber, cardExpiration;  // credit cards only
  int32_t firstGrandTotal = 0;  // without the payment extra (first totals screen)
  int32_t grandTotal = 0;       // with the payment extra (final totals, order form)
};

// Sum of the weights of the lines (pass only lines not deleted), held at the ends of the 32-bit
// range should it pass them (ComputeTotals calls that an overflow).
int32_t TotalWeight(std::span<const NumberedCartLine> lines);
// 0, then roundHalfEven(sub-total + amount) for every line in order.
Result<int32_t> SubTotal(std::span<const NumberedCartLine> lines);
// The tax and its text for the caller's answer to the tax-state question.
struct TaxResult {
  int32_t tax = 0;
  std::string taxText;
};
Result<TaxResult> ComputeTax(int32_t subTotal, double taxRate, bool livesInTaxState);
// roundHalfEven(sub-total + textValue of each text); empty texts count 0.
Result<int32_t> GrandTotal(int32_t subTotal, std::string_view baseShippingText,
                           std::string_view perOunceText, std::string_view taxText,
                           std::string_view paymentExtraText);

// Fills the shipping, weight, sub-total, tax, payment and grand-total items of `order` from the
// store terms and the cart lines (not deleted), for order.shippingMethod (must be offered) and
// order.paymentMethod (0: not yet chosen, payment items left empty). An amount or total weight
// that does not fit 32 bits is failure 6; a method the store does not offer is failure 5.
Status ComputeTotals(const StoreRecord& store, std::span<const NumberedCartLine> lines,
                     bool livesInTaxState, CheckoutOrder& order);

}  // namespace malldata
