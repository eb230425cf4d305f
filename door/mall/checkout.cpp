#include "door/mall/checkout.h"

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "door/mall/delivery.h"
#include "door/mall/sayline.h"
#include "door/portico/boxit.h"
#include "door/portico/display.h"
#include "door/portico/failurepositions.h"
#include "door/portico/readinput.h"
#include "door/portico/sessionstate.h"
#include "malldata/cart.h"
#include "malldata/fields.h"
#include "platform/dosfs.h"
#include "platform/numbers.h"
#include "platform/pccolours.h"
#include "platform/status.h"
#include "platform/text.h"

namespace mall {

namespace colour = platform::colour;

namespace {

// The four answers of an address screen.
struct Address {
  std::string name, street, cityStateZip, phone;
};

bool AnswerIs(const portico::Session& session, std::string_view upper) {
  return platform::UpperCase(session.state.lastInput) == upper;
}

// The message of a checkout that cannot go on, then back to the order menu.
void CannotGoOn(portico::Session& session, std::string_view why) {
  SayLine(session, why, colour::kLightRed);
  portico::PressEnter(session);
}

Address AskAddress(portico::Session& session, std::string_view heading) {
  constexpr std::array<std::string_view, 4> kPrompts{
      " Name or Company: ", " Street Address : ", " City/State/Zip : ", " Phone Number   : "};
  for (;;) {
    CheckoutScreen(session);
    SayLine(session, heading, colour::kLightCyan);
    portico::NewLines(session, 1);
    std::array<std::string, 4> answers;
    for (size_t i = 0; i < kPrompts.size(); ++i) {
      SayLine(session, kPrompts[i], colour::kCyan, LineEnd::kStay);
      AskField(session, 40);
      answers[i] = session.state.lastInput;
    }
    portico::NewLines(session, 1);
    SayLine(session, "Is This Correct [Y/n] : ", colour::kLightRed, LineEnd::kStay);
    AskField(session, 1);
    if (!AnswerIs(session, "N")) return {answers[0], answers[1], answers[2], answers[3]};
  }
}

bool OffersAnyShipping(const malldata::StoreRecord& store) {
  for (const auto& method : malldata::kShippingMethodTable)
    if (malldata::OfferedShippingMethod(store, method.number)) return true;
  return false;
}

bool OffersAnyPayment(const malldata::StoreRecord& store) {
  for (const auto& method : malldata::kPaymentMethodTable)
    if (malldata::OfferedPaymentMethod(store, method.number)) return true;
  return false;
}

// The shipping menu until a method the store offers is chosen; 0 when the caller cannot go on.
int ChooseShipping(portico::Session& session, const MallSession& visit) {
  for (;;) {
    CheckoutScreen(session);
    std::optional<malldata::StoreRecord> store = ReadVisitStore(session, visit);
    if (!store) return 0;
    if (!OffersAnyShipping(*store)) {
      CannotGoOn(session, "Sorry, this store offers no method of shipment yet.");
      return 0;
    }
    for (const auto& method : malldata::kShippingMethodTable)
      if (malldata::OfferedShippingMethod(*store, method.number))
        SayLine(session, method.menuLine, colour::kCyan);
    SayLine(session, "Please Select Method of Shipment:", colour::kLightCyan, LineEnd::kStay);
    AskField(session, 1);
    const std::string& answer = session.state.lastInput;
    if (answer.size() == 1 && answer[0] >= '1' && answer[0] <= '4' &&
        malldata::OfferedShippingMethod(*store, answer[0] - '0'))
      return answer[0] - '0';
  }
}

// The payment menu until a method the store offers is chosen: the store record it was chosen
// from, or nothing when the caller cannot go on.
std::optional<malldata::StoreRecord> ChoosePayment(portico::Session& session,
                                                   const MallSession& visit, int& chosen) {
  for (;;) {
    CheckoutScreen(session);
    std::optional<malldata::StoreRecord> store = ReadVisitStore(session, visit);
    if (!store) return std::nullopt;
    if (!OffersAnyPayment(*store)) {
      CannotGoOn(session, "Sorry, this store accepts no method of payment yet.");
      return std::nullopt;
    }
    for (const auto& method : malldata::kPaymentMethodTable)
      if (malldata::OfferedPaymentMethod(*store, method.number))
        SayLine(session, method.menuLine, colour::kCyan);
    SayLine(session, "Please Select Method of Payment:", colour::kLightCyan, LineEnd::kStay);
    AskField(session, 2);
    // Only the texts "1" to "10" themselves: "01" and " 1" are no answer.
    for (const auto& method : malldata::kPaymentMethodTable) {
      if (session.state.lastInput == std::to_string(method.number) &&
          malldata::OfferedPaymentMethod(*store, method.number)) {
        chosen = method.number;
        return store;
      }
    }
  }
}

// The totals screen; the payment extra line only once a payment method is chosen. True when the
// caller goes on.
bool ShowTotals(portico::Session& session, const malldata::CheckoutOrder& order, bool final) {
  CheckoutScreen(session);
  SayLine(session, " Your Order Totals:", colour::kLightCyan);
  portico::NewLines(session, 1);
  SayLine(session, " Sub-Total   ----------------- " + platform::numberText(order.subTotal),
          colour::kWhite);
  SayLine(session, " Base Shipping/Handlins ------ " + order.baseShippingText, colour::kWhite);
  SayLine(session, " Per Ounce Extra Shipping ---- " + order.perOunceText, colour::kWhite);
  SayLine(session, " Tax ------------------------- " + order.taxText, colour::kWhite);
  if (final)
    SayLine(session, " Type Payment Extra ---------- " + order.paymentExtraText, colour::kWhite);
  SayLine(session,
          " Grand Total ----------------- " +
              platform::numberText(final ? order.grandTotal : order.firstGrandTotal),
          colour::kWhite);
  portico::NewLines(session, 1);
  SayLine(session, " Continue Processing Order [Y/n] : ", colour::kWhite);
  AskField(session, 1);
  return !AnswerIs(session, "N");
}

// The card warning and the card details; false when the caller declines. The answers show on the
// caller's screen but only as stars on the sysop's.
bool AskCardDetails(portico::Session& session, malldata::CheckoutOrder& order) {
  CheckoutScreen(session);
  SayLine(session, "We Will Now Need Your Credit Card Information.", colour::kMagenta);
  for (const char* line :
       {"WARNING: YOUR CREDIT CARD NUMBER CAN BE SEEN ON THE LOCAL SIDE OF THIS",
        "PROGRAM.  ALSO, IF YOU CHOOSE TO SEND YOUR ORDER VIA THE INTERBBS ROUTE THEN",
        "A FILE WITH YOUR CREDIT CARD NUMBER AND INFORMATION WILL BE SENT TO THE",
        "HOME BBS OF THIS STORE. PLEASE TAKE THE PROPER PRECAUTIONS."})
    SayLine(session, line, colour::kLightRed);
  SayLine(session, "Do you wish to Continue [Y/n] :", colour::kWhite, LineEnd::kStay);
  AskField(session, 1);
  if (AnswerIs(session, "N")) return false;
  struct Field {
    std::string_view prompt;
    int maxLength;
    std::string* answer;
  };
  const std::array<Field, 3> fields{{
      {"Card Holders' Name: ", 40, &order.cardHolderName},
      {"Card Number       : ", 30, &order.cardNumber},
      {"Card Expiration Date: ", 30, &order.cardExpiration},
  }};
  for (const Field& field : fields) {
    SayLine(session, field.prompt, colour::kWhite, LineEnd::kStay);
    AskField(session, field.maxLength, portico::LocalEcho::kMasked);
    *field.answer = session.state.lastInput;
  }
  return true;
}

// The totals of `order` for `store`, or the door's failure path; false when the store no longer
// offers the shipping method chosen (its terms changed meanwhile).
bool Totals(portico::Session& session, const malldata::StoreRecord& store,
            const std::vector<malldata::NumberedCartLine>& lines, bool livesInTaxState,
            malldata::CheckoutOrder& order) {
  platform::Status status = malldata::ComputeTotals(store, lines, livesInTaxState, order);
  if (!status.ok() && status.failure().code == platform::failure::kIllegalFunctionCall) {
    CannotGoOn(session, "Sorry, this store has changed its terms meanwhile. Please try again.");
    return false;
  }
  OrFatal(session, status, position::kCheckout);
  return true;
}

}  // namespace

void CheckoutScreen(portico::Session& session) {
  portico::ClearScreen(session, colour::kBlack);
  portico::DrawBox(session, {.top = 2, .left = 2, .bottom = 4, .right = 30},
                   {.frame = portico::BoxFrame::kDouble,
                    .frameFg = colour::kLightMagenta,
                    .fillFg = colour::kLightGrey,
                    .fillBg = colour::kLightGrey,
                    .shadowBg = colour::kMagenta});
  portico::PutText(
      session, "  Processing Your Order",
      {.fg = colour::kRed, .bg = colour::kLightGrey, .row = 3, .col = 3, .markup = true});
  portico::PutText(session, "",
                   {.fg = colour::kLightGrey, .bg = colour::kBlack, .row = 8, .col = 2});
  portico::NewLines(session, 1);
}

std::optional<malldata::StoreRecord> ReadVisitStore(portico::Session& session,
                                                    const MallSession& visit) {
  auto store = malldata::ReadStoreFile(MallFile(session, visit.storeFileName));
  if (store.ok()) return std::move(*store);
  if (store.failure().code != platform::failure::kFileNotFound)
    FailAt(session, store.failure(), position::kCheckout);
  CannotGoOn(session, "Sorry, this store has closed its doors since you looked.");
  return std::nullopt;
}

std::optional<malldata::CheckoutOrder> CheckoutScreens(portico::Session& session,
                                                       MallSession& visit) {
  const platform::DosPath cart = MallFile(session, visit.cartFileName);
  if (!malldata::CartHeld(cart)) {
    portico::ClearScreen(session, colour::kBlack);
    CannotGoOn(session, "You Haven't Ordered Yet!");
    return std::nullopt;
  }
  malldata::CheckoutOrder order;
  const Address shipTo = AskAddress(session, " SHIPPING ADDRESS INFORMATION [Where to Ship To]:");
  order.shipToName = shipTo.name;
  order.shipToStreet = shipTo.street;
  order.shipToCityStateZip = shipTo.cityStateZip;
  order.shipToPhone = shipTo.phone;
  const Address billTo = AskAddress(session, " BILLING INFORMATION [Where to Bill To]:");
  order.billToName = billTo.name;
  order.billToStreet = billTo.street;
  order.billToCityStateZip = billTo.cityStateZip;
  order.billToPhone = billTo.phone;

  order.shippingMethod = ChooseShipping(session, visit);
  if (order.shippingMethod == 0) return std::nullopt;
  const std::vector<malldata::NumberedCartLine> lines =
      OrFatal(session, malldata::ReadCartLines(cart), position::kCheckout);
  portico::ClearScreen(session, colour::kBlack);

  std::optional<malldata::StoreRecord> store = ReadVisitStore(session, visit);
  if (!store) return std::nullopt;
  CheckoutScreen(session);
  SayLine(session,
          " Do you live in the state of " + malldata::TerminalSafe(store->taxState) + " [Y/N]: ",
          colour::kLightCyan);
  AskField(session, 1);
  const bool livesInTaxState = AnswerIs(session, "Y");
  if (!Totals(session, *store, lines, livesInTaxState, order)) return std::nullopt;
  if (!ShowTotals(session, order, false)) return std::nullopt;

  int payment = 0;
  store = ChoosePayment(session, visit, payment);
  if (!store) return std::nullopt;
  order.paymentMethod = payment;
  if (!Totals(session, *store, lines, livesInTaxState, order)) return std::nullopt;
  if (malldata::IsCreditCard(order.paymentMethod) && !AskCardDetails(session, order))
    return std::nullopt;
  if (!ShowTotals(session, order, true)) return std::nullopt;
  return order;
}

bool Checkout(portico::Session& session, MallSession& visit) {
  std::optional<malldata::CheckoutOrder> order = CheckoutScreens(session, visit);
  if (!order) return false;
  return DeliverOrder(session, visit, *order);
}

}  // namespace mall
