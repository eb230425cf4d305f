/*
 * Prices a checkout by looking the chosen shipping and payment methods up in two tables and
 * turning cart lines and store terms into weight, tax and totals. The tables hold member pointers,
 * so one lookup and one formula serve all methods of a kind. ComputeTotals runs the steps in
 * order, later ones using what earlier ones stored in the order, and stops at the first failure
 * with the items filled so far left in place. Rates and extras enter the grand totals through
 * their texts.
 */
#include "malldata/checkout.h"

#include <algorithm>
#include <climits>

#include "platform/numbers.h"

namespace malldata {

// Row n must carry number n, since the lookup indexes by number - 1.
const std::array<ShippingMethod, 4> kShippingMethodTable = {{
    {1, "[^1^] U.S. Mail", "U.S. Mail", &StoreRecord::shipsUsPostal, &StoreRecord::usPostalBase,
     &StoreRecord::usPostalPerOunce},
    {2, "[^2^] U.P.S. Ground", "U.P.S. Ground", &StoreRecord::shipsUpsGround,
     &StoreRecord::upsGroundBase, &StoreRecord::upsGroundPerOunce},
    {3, "[^3^] U.P.S. Other", "U.P.S. Other", &StoreRecord::shipsUpsOther,
     &StoreRecord::upsOtherBase, &StoreRecord::upsOtherPerOunce},
    {4, "[^4^] Federal Express", "Federal Express", &StoreRecord::shipsFederalExpress,
     &StoreRecord::federalExpressBase, &StoreRecord::federalExpressPerOunce},
}};

// The cards must stay in rows 1 to 7, the range IsCreditCard tests. A null extra means no store
// field prices the method, so it has to be tested before use.
const std::array<PaymentMethod, 10> kPaymentMethodTable = {{
    {1, "[^1^] Diners Ancillary Credit Card", "Diners Ancillary",
     &StoreRecord::acceptsDinersAncillary, &StoreRecord::creditCardExtra},
    {2, "[^2^] Diners Club Credit Card", "Diners Club", &StoreRecord::acceptsDinersClub,
     &StoreRecord::creditCardExtra},
    {3, "[^3^] American Express Credit Card", "American Express",
     &StoreRecord::acceptsAmericanExpress, &StoreRecord::creditCardExtra},
    {4, "[^4^] Carte Blanche Credit Card", "Carte Blanche", &StoreRecord::acceptsCarteBlanche,
     &StoreRecord::creditCardExtra},
    {5, "[^5^] Visa Credit Card", "Visa", &StoreRecord::acceptsVisa, &StoreRecord::creditCardExtra},
    {6, "[^6^] MasterCard Credit Card", "MasterCard", &StoreRecord::acceptsMasterCard,
     &StoreRecord::creditCardExtra},
    {7, "[^7^] Discover Credit Card", "Discover", &StoreRecord::acceptsDiscover,
     &StoreRecord::creditCardExtra},
    {8, "[^8^] Morney Order", "Money Order", &StoreRecord::acceptsMoneyOrders, nullptr},
    {9, "[^9^] Check", "Check", &StoreRecord::acceptsChecks, &StoreRecord::checkExtra},
    {10, "[^10^] C.O.D.", "C.O.D.", &StoreRecord::acceptsCod, &StoreRecord::codExtra},
}};

const ShippingMethod* OfferedShippingMethod(const StoreRecord& store, int number) {
  if (number < 1 || number > static_cast<int>(kShippingMethodTable.size())) return nullptr;
  const ShippingMethod& method = kShippingMethodTable[static_cast<size_t>(number - 1)];
  // The flag is read from this store through the row's member pointer. The range test has to come
  // first: 0, meaning no choice yet, would otherwise index far past the table.
  return FlagIsYes(store.*method.offered) ? &method : nullptr;
}

const PaymentMethod* OfferedPaymentMethod(const StoreRecord& store, int number) {
  if (number < 1 || number > static_cast<int>(kPaymentMethodTable.size())) return nullptr;
  const PaymentMethod& method = kPaymentMethodTable[static_cast<size_t>(number - 1)];
  return FlagIsYes(store.*method.offered) ? &method : nullptr;
}

bool IsCreditCard(int paymentMethod) { return paymentMethod >= 1 && paymentMethod <= 7; }

namespace {

// The weights added up wide enough for any cart (a million lines of 16-bit weights).
int64_t WeightSum(std::span<const NumberedCartLine> lines) {
  int64_t total = 0;
  for (const NumberedCartLine& l : lines) total += l.line.weight;
  return total;
}

// Held in 64 bits so that std::clamp gets three arguments of one type.
constexpr int64_t kInt32Min = INT32_MIN;
constexpr int64_t kInt32Max = INT32_MAX;

}  // namespace

int32_t TotalWeight(std::span<const NumberedCartLine> lines) {
  return static_cast<int32_t>(std::clamp(WeightSum(lines), kInt32Min, kInt32Max));
}

Result<int32_t> SubTotal(std::span<const NumberedCartLine> lines) {
  int32_t subTotal = 0;
  for (const NumberedCartLine& l : lines) {
    // The sum is rounded to whole dollars before the next line is added, so fractions do not build
    // up: amounts 0.5 and 0.5 give 0, then 0 again, not 1.
    Result<int32_t> next = platform::roundHalfEven32(static_cast<double>(subTotal) + l.line.amount);
    if (!next) return next.failure();
    subTotal = *next;
  }
  return subTotal;
}

Result<TaxResult> ComputeTax(int32_t subTotal, double taxRate, bool livesInTaxState) {
  // Both cases add 0 to the grand total, but the text tells them apart: "0" for a caller outside
  // the tax state, empty for a store without a rate.
  if (!livesInTaxState) return TaxResult{0, "0"};
  if (taxRate == 0) return TaxResult{0, ""};
  // The rate is a percentage: a sub-total of 50 at 5 gives 2.5, which rounds to the even 2.
  Result<int32_t> tax = platform::roundHalfEven32(static_cast<double>(subTotal) * taxRate / 100);
  if (!tax) return tax.failure();
  return TaxResult{*tax, platform::numberText(*tax)};
}

Result<int32_t> GrandTotal(int32_t subTotal, std::string_view baseShippingText,
                           std::string_view perOunceText, std::string_view taxText,
                           std::string_view paymentExtraText) {
  return platform::roundHalfEven32(
      static_cast<double>(subTotal) + platform::textValue(baseShippingText) +
      platform::textValue(perOunceText) + platform::textValue(taxText) +
      platform::textValue(paymentExtraText));
}

Status ComputeTotals(const StoreRecord& store, std::span<const NumberedCartLine> lines,
                     bool livesInTaxState, CheckoutOrder& order) {
  const ShippingMethod* shipping = OfferedShippingMethod(store, order.shippingMethod);
  if (shipping == nullptr) {
    return Failure{platform::failure::kIllegalFunctionCall,
                   "shipping method " + std::to_string(order.shippingMethod) + " not offered"};
  }
  order.shippingMethodName = std::string(shipping->name);
  order.baseShippingText = platform::numberText(store.*shipping->baseRate);
  // The unclamped sum is needed here, because TotalWeight would hide an overflow by returning the
  // end of the range.
  const int64_t weight = WeightSum(lines);
  if (weight < kInt32Min || weight > kInt32Max) {
    return Failure{platform::failure::kOverflow,
                   "Overflow: total weight " + std::to_string(weight)};
  }
  order.totalWeight = static_cast<int32_t>(weight);
  order.perOunceText = platform::numberText(store.*shipping->ratePerOunce * order.totalWeight);

  Result<int32_t> subTotal = SubTotal(lines);
  if (!subTotal) return subTotal.failure();
  order.subTotal = *subTotal;
  Result<TaxResult> tax = ComputeTax(order.subTotal, store.taxRate, livesInTaxState);
  if (!tax) return tax.failure();
  order.tax = tax->tax;
  order.taxText = tax->taxText;

  Result<int32_t> first =
      GrandTotal(order.subTotal, order.baseShippingText, order.perOunceText, order.taxText, "");
  if (!first) return first.failure();
  order.firstGrandTotal = *first;

  // Payment items of an earlier call are cleared first, so none remain when the method is 0 or not
  // offered; the grand total then equals the first one.
  order.paymentName.clear();
  order.paymentExtraText.clear();
  order.grandTotal = order.firstGrandTotal;
  if (order.paymentMethod == 0) return Status::Ok();
  const PaymentMethod* payment = OfferedPaymentMethod(store, order.paymentMethod);
  if (payment == nullptr) {
    return Failure{platform::failure::kIllegalFunctionCall,
                   "payment method " + std::to_string(order.paymentMethod) + " not offered"};
  }
  order.paymentName = std::string(payment->name);
  order.paymentExtraText = payment->extra ? platform::numberText(store.*payment->extra) : "0";
  // Added up afresh from the parts, not onto the rounded first total: 100 with 0.5 shipping and a
  // 0.5 extra gives 101, while 100.5 rounded to 100 before adding the extra would end at 100.
  Result<int32_t> grand = GrandTotal(order.subTotal, order.baseShippingText, order.perOunceText,
                                     order.taxText, order.paymentExtraText);
  if (!grand) return grand.failure();
  order.grandTotal = *grand;
  return Status::Ok();
}

}  // namespace malldata
