#include "door/mall/cart.h"

#include <cstdint>
#include <limits>
#include <string_view>
#include <utility>

#include "door/mall/cartkeeping.h"
#include "door/mall/sayline.h"
#include "door/portico/callerrecord.h"
#include "door/portico/display.h"
#include "door/portico/failurepositions.h"
#include "door/portico/lockwait.h"
#include "door/portico/portico.h"
#include "door/portico/readinput.h"
#include "door/portico/sessionstate.h"
#include "malldata/cart.h"
#include "malldata/cartnote.h"
#include "malldata/fields.h"
#include "malldata/numbers.h"
#include "platform/clock.h"
#include "platform/dosfs.h"
#include "platform/filelock.h"
#include "platform/numbers.h"
#include "platform/pccolours.h"
#include "platform/status.h"
#include "platform/text.h"

namespace mall {

namespace colour = platform::colour;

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
  if (!platform::roundHalfEven32(runningTotal + quantity * price).ok())
    return "Sorry, that would make your order larger than we can take. ";
  return std::nullopt;
}

void OrderProduct(portico::Session& session, MallSession& visit, int number,
                  const malldata::ProductRecord& product) {
  const double price = malldata::PriceInEffect(product, malldata::DayNumber(session.clock().Now()));
  Message(session, "Please enter Quantity to Buy: ");
  AskField(session, 20);
  const double typed = platform::textValue(session.state.lastInput);
  if (typed < 1) return;
  auto notEnoughInStock = [&] {
    Message(session, "I'm Sorry but we do not have that many in stock. ");
    portico::Delay(session, 3);
  };
  if (product.inventory < typed) return notEnoughInStock();
  // Beyond 32 bits the rounding fails; that is a quantity the cart cannot hold either.
  auto rounded = platform::roundHalfEven32(typed);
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
  // A cart holds the products of one store only.
  if (!CartFitsStore(session, visit, true)) return;
  // The record shown may be minutes old and other nodes sell the same product: the stock is
  // checked again and taken under the record's lock, so the last items go to one caller only.
  // It is taken before the caller is asked anything: a call that ends at the prompt below leaves
  // its cart on disk, and no line of it may keep stock it never took. The record must still be
  // the product shown at the price shown: the product file may have been replaced meanwhile.
  const platform::DosPath productFile = MallFile(session, visit.productFileName);
  const malldata::ChosenProduct chosen{.stockNumber = product.stockNumber,
                                       .price = price,
                                       .today = malldata::DayNumber(session.clock().Now())};
  const platform::LockWait wait = portico::SessionLockWait(session);
  platform::Result<malldata::StockTaken> taken =
      malldata::TakeStock(productFile, number, line.quantity, typed, chosen, wait);
  if (!taken && taken.failure().code == platform::failure::kDeviceTimeout) {
    portico::LogFailure(session, taken.failure().code, position::kInventoryUpdate,
                        taken.failure().detail);
    Message(session, "I'm Sorry but this product is busy on another node. Try again later. ");
    portico::Delay(session, 3);
    return;
  }
  const malldata::StockTaken stock = OrFatal(session, std::move(taken), position::kInventoryUpdate);
  if (stock.gone) {
    Message(session, "I'm Sorry but that product is no longer available. ");
    portico::Delay(session, 3);
    return;
  }
  if (!stock.taken) return notEnoughInStock();
  // No line may hold that stock unless it is written: it goes back before a failure ends the
  // session.
  auto giveBack = [&](const platform::Failure& failure) {
    (void)malldata::ReturnStock(productFile, number, product.stockNumber, line.quantity, wait);
    FailAt(session, failure, position::kOrderProduct);
  };
  if (platform::Status noted = NoteCartStore(session, visit); !noted) giveBack(noted.failure());
  if (auto appended = malldata::AppendCartLine(MallFile(session, visit.cartFileName), line, wait);
      !appended.ok()) {
    giveBack(appended.failure());
  }

  Message(session, "Product Ordered. Press [ENTER] : ");
  AskField(session, 1);
  visit.runningTotal = OrFatal(session, platform::roundHalfEven32(visit.runningTotal + line.amount),
                               position::kRunningTotal);
}

void ViewCart(portico::Session& session, MallSession& visit) {
  const platform::DosPath cart = MallFile(session, visit.cartFileName);
  portico::ClearScreen(session, 0);
  if (!malldata::CartHeld(cart)) {
    portico::ClearScreen(session, 0);
    SayLine(session, "No Order Entered!", colour::kLightRed);
    portico::PressEnter(session);
    return;
  }
  const int count = OrFatal(session, malldata::CartLineCount(cart), position::kViewCart);
  if (count == 0) {
    OrFatal(session, platform::DeleteFile(cart), position::kViewCart);
    OrFatal(session,
            malldata::EmptyCartNote(
                MallFile(session, malldata::CartNoteFileName(session.caller.nodeNumber))),
            position::kViewCart);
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
      SayLine(session, " |Amount: |" + platform::numberText(line.amount), colour::kLightCyan);
      SayLine(session, " |Quantity: | " + platform::numberText(line.quantity), colour::kLightCyan);
      portico::NewLines(session, 3);
      SayLine(session, " [^N^] ext  [^D^] elete  [^Q^] uit: ", colour::kCyan, LineEnd::kStay);
      AskField(session, 1);
      const std::string answer = platform::UpperCase(session.state.lastInput);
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

void CancelCart(portico::Session& session, MallSession&) {
  portico::ClearScreen(session, 0);
  SayLine(session, "Deleting Your Order...", colour::kLightRed);
  const std::optional<StockReturned> emptied = DiscardCart(session);
  if (!emptied) {
    SayLine(session, "Your cart is still being sent from an earlier call; it stays as it is.",
            colour::kLightRed);
  } else {
    // Only the lines an earlier call left give their stock back.
    if (emptied->returned > 0)
      SayLine(session,
              "The stock of " + std::to_string(emptied->returned) +
                  " product(s) of an earlier call went back to the store.",
              colour::kLightCyan);
    if (emptied->notReturned > 0)
      SayLine(session,
              "No stock went back for " + std::to_string(emptied->notReturned) +
                  " product(s) the store no longer has.",
              colour::kLightCyan);
  }
  portico::PressEnter(session);
}

}  // namespace mall
