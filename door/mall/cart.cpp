#include "door/mall/cart.h"

#include <cstdint>
#include <limits>

#include "door/mall/sayline.h"
#include "door/portico/display.h"
#include "door/portico/portico.h"
#include "malldata/fields.h"
#include "malldata/numbers.h"

namespace mall {
namespace {

constexpr std::string_view kTooMany =
    "Sorry, we can take at most 32767 of one product on one line. ";

void Message(portico::Session& session, std::string_view text) {
  portico::PutText(session, text, {.fg = colour::kLightCyan, .row = 21, .col = 2, .markup = true});
}

}  // namespace

std::optional<std::string> QuantityProblem(int32_t quantity, const malldata::ProductRecord& product,
                                           double price, int32_t runningTotal) {
  constexpr int32_t kMax16 = std::numeric_limits<int16_t>::max();
  if (quantity > kMax16) return std::string(kTooMany);
  const int32_t weight = quantity * product.weightOunces;
  if (weight > kMax16 || weight < std::numeric_limits<int16_t>::min())
    return "Sorry, that line would weigh more than 32767 ounces. ";
  if (!malldata::roundHalfEven32(runningTotal + quantity * price).ok())
    return "Sorry, that would make your order larger than we can take. ";
  return std::nullopt;
}

void OrderProduct(portico::Session& session, MallSession& visit, int number,
                  const malldata::ProductRecord& product) {
  const double price = malldata::PriceInEffect(product, malldata::DayNumber(session.clock().Now()));
  Message(session, "Please enter Quantity to Buy: ");
  AskField(session, 20);
  const double typed = malldata::textValue(session.state.lastInput);
  if (typed < 1) return;
  auto notEnoughInStock = [&] {
    Message(session, "I'm Sorry but we do not have that many in stock. ");
    portico::Delay(session, 3);
  };
  if (product.inventory < typed) return notEnoughInStock();
  // Beyond 32 bits the rounding fails; that is a quantity the cart cannot hold either.
  auto rounded = malldata::roundHalfEven32(typed);
  std::optional<std::string> problem =
      rounded.ok() ? QuantityProblem(*rounded, product, price, visit.runningTotal)
                   : std::optional<std::string>(kTooMany);
  if (problem) {
    Message(session, *problem);
    portico::Delay(session, 3);
    return;
  }
  const malldata::CartLine line =
      OrFatal(session, malldata::MakeCartLine(product, *rounded, price), position::kOrderProduct);
  // The record shown may be minutes old and other nodes sell the same product: the stock is
  // checked again and taken under the record's lock, so the last items go to one caller only.
  // It is taken before the caller is asked anything: a call that ends at the prompt below leaves
  // its cart on disk, and no line of it may keep stock it never took.
  const platform::DosPath productFile = MallFile(session, visit.productFileName);
  const malldata::StockTaken stock =
      OrFatal(session, malldata::TakeStock(productFile, number, line.quantity, typed),
              position::kInventoryUpdate);
  if (!stock.taken) return notEnoughInStock();
  if (auto appended = malldata::AppendCartLine(MallFile(session, visit.cartFileName), line);
      !appended.ok()) {
    // No line holds that stock: it goes back before the failure ends the session.
    (void)malldata::UpdateInventory(productFile, number, -line.quantity);
    FailAt(session, appended.failure(), position::kOrderProduct);
  }

  Message(session, "Product Ordered. Press [ENTER] : ");
  AskField(session, 1);
  visit.runningTotal = OrFatal(session, malldata::roundHalfEven32(visit.runningTotal + line.amount),
                               position::kRunningTotal);
}

void ViewCart(portico::Session& session, MallSession& visit) {
  const platform::DosPath cart = MallFile(session, visit.cartFileName);
  portico::ClearScreen(session, 0);
  if (!platform::FileExists(cart)) {
    portico::ClearScreen(session, 0);
    SayLine(session, "No Order Entered!", colour::kLightRed);
    portico::PressEnter(session);
    return;
  }
  const int count = OrFatal(session, malldata::CartLineCount(cart), position::kViewCart);
  if (count == 0) {
    OrFatal(session, platform::DeleteFile(cart), position::kViewCart);
    SayLine(session, "No Orders Made...", colour::kLightRed);
    portico::PressEnter(session);
    return;
  }
  for (int number = 1; number <= count; ++number) {
    malldata::CartLine line =
        OrFatal(session, malldata::ReadCartLine(cart, number), position::kViewCart);
    if (!malldata::IsDeleted(line)) {
      using malldata::TerminalSafe;
      SayLine(session, " |Stock Number:| " + TerminalSafe(line.stockNumber), colour::kLightCyan);
      SayLine(session, " Description:", colour::kLightMagenta);
      SayLine(session, TerminalSafe(line.description), colour::kLightCyan);
      SayLine(session, " |Department: |" + TerminalSafe(line.department), colour::kLightCyan);
      SayLine(session, " |Amount: |" + malldata::numberText(line.amount), colour::kLightCyan);
      SayLine(session, " |Quantity: | " + malldata::numberText(line.quantity), colour::kLightCyan);
      portico::NewLines(session, 3);
      SayLine(session, " [^N^] ext  [^D^] elete  [^Q^] uit: ", colour::kCyan, LineEnd::kStay);
      AskField(session, 1);
      const std::string answer = malldata::UpperCase(session.state.lastInput);
      if (answer == "Q") break;
      if (answer == "D") {
        malldata::MarkDeleted(line);
        OrFatal(session, malldata::WriteCartLine(cart, number, line), position::kViewCart);
      }
    }
    if (number < count) portico::ClearScreen(session, 0);
  }
  SayLine(session, "End of Products", colour::kLightRed);
  portico::PressEnter(session);
}

void CancelCart(portico::Session& session, MallSession& visit) {
  portico::ClearScreen(session, 0);
  SayLine(session, "Deleting Your Order...", colour::kLightRed);
  OrFatal(session, platform::DeleteFile(MallFile(session, visit.cartFileName)),
          position::kCancelCart);
  portico::PressEnter(session);
}

}  // namespace mall
