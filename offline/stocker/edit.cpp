#include "offline/stocker/edit.h"

#include <cstdint>
#include <optional>

#include "malldata/product.h"
#include "offline/stocker/entry.h"
#include "offline/stocker/screens.h"
#include "offline/toolkit/makewind.h"
#include "platform/numbers.h"
#include "platform/status.h"
#include "platform/text.h"
#include "platform/textscreen.h"

namespace stocker {

namespace {

using platform::numberText;

// A number as the stock number search compares it: rounded into 16 bits, or nothing.
std::optional<int16_t> SearchedNumber(std::optional<double> number) {
  if (!number) return std::nullopt;
  platform::Result<int16_t> rounded = platform::roundHalfEven(*number);
  return rounded ? std::optional<int16_t>(*rounded) : std::nullopt;
}

// Blue on light grey: the method box and the screens that follow it.
void EditColours(platform::TextScreen& screen) { screen.SetColor(1, 15); }

std::string MethodBox(platform::TextScreen& screen) {
  BlackScreen(screen);
  EditColours(screen);
  toolkit::Window(screen, 10, 10, 16, 70, {.frame = 2, .fg = 0, .bg = 7});
  SayAt(screen, 10, 11, "Please Select Below Search Method in which to Edit Product: ", 1, 15);
  SayAt(screen, 12, 17, "[1] By Stock Number", 1, 15);
  SayAt(screen, 13, 17, "[2] By Record(Product) Number", 1, 15);
  SayAt(screen, 14, 17, "[3] Return to Main Menu", 1, 15);
  SayAt(screen, 15, 17, " ", 1, 15);
  return Answer(screen);
}

// A refusal on a cleared screen, until Enter.
void Refuse(platform::TextScreen& screen, const std::string& message) {
  screen.ClearScreen();
  screen.Print(message);
  screen.Print("Press [ENTER] to Continue:", false);
  Answer(screen);
}

std::string AskOnBlack(platform::TextScreen& screen, const std::string& question) {
  BlackScreen(screen, 25);
  EditColours(screen);
  SayAt(screen, 2, 2, question, 1, 15);
  return Answer(screen);
}

const FieldLayout kEditScreen = {
    .labels = {"[1] StockNumber: ", "[2] Department: ", "[3] Vendor: ", "[4] Description:",
               "[5] Weight: ", "[6] Amount: $", "[7] Number in Inventory: ",
               "[8] Is This Item on Sale: ", "[9] Sale Price: ", "[10] Sale Ends: "},
    .labelFg = 1,
    .labelBg = 15,
    .valueFg = 1,
    .valueBg = 15,
    .monthFirst = true};

// The product numbered, then the number of the field to ask again.
std::string EditScreen(platform::TextScreen& screen, const ProductRecord& p) {
  screen.ClearScreen();
  PrintFields(screen, p, kEditScreen);
  screen.Print("Enter the Number in [BRACKETS] You wish to Edit OR Press [ENTER] to Continue: ",
               false);
  return Answer(screen);
}

// Shows product `number` and asks the field chosen; the field goes into the record as it is in
// the file then, so stock a door node took meanwhile stays taken. Nothing chosen, or the dialogue
// left with Escape, writes nothing.
void EditProduct(Session& session, int number) {
  session.product = Take(malldata::ReadProduct(session.ProductFile(), number));
  const std::string choice = EditScreen(session.screen, session.product);
  BlueScreen(session.screen);
  for (int n = 1; n <= 10; ++n) {
    if (choice != std::to_string(n)) continue;
    const Field field = static_cast<Field>(n);
    if (!AskField(session, field, Dialogue::kEdit)) return;
    const ProductRecord& edited = session.product;
    Check(malldata::ChangeProduct(
        session.ProductFile(), number, [&](ProductRecord& now) { CopyField(field, edited, now); },
        session.lockWait));
  }
}

// A stock number that is not the answer but near it as a number is edited only after a yes.
bool NearMatchWanted(Session& session, std::string_view answer, int number) {
  platform::TextScreen& screen = session.screen;
  const ProductRecord found = Take(malldata::ReadProduct(session.ProductFile(), number));
  screen.ClearScreen();
  screen.Print("No product has the stock number " + platform::Trim(answer) + ".");
  screen.Print("Product " + std::to_string(number) + " has the stock number " +
               platform::TrimRight(found.stockNumber) + ", which holds it as a number.");
  screen.Print("Edit product " + std::to_string(number) + "? [y/N]: ", false);
  const std::string yes = Answer(screen);
  return yes == "Y" || yes == "y";
}

void EditByStockNumber(Session& session) {
  const std::string answer = AskOnBlack(session.screen, "Please Enter Stock Number to Edit: ");
  if (platform::Trim(answer).empty()) return;
  const StockNumberFound found = FindStockNumber(session.ProductFile(), answer);
  if (found.number > 0 && (found.exact || NearMatchWanted(session, answer, found.number))) {
    EditProduct(session, found.number);
  } else if (found.beyondSearch) {
    Refuse(session.screen, "Stock numbers are searched from -32768 to 32767.");
  } else if (found.number == 0) {
    Refuse(session.screen, "No product has the stock number " + platform::Trim(answer) + ".");
  }
}

void EditByRecordNumber(Session& session) {
  const std::string answer =
      AskOnBlack(session.screen, "Please Enter Product Record Number to Edit: ");
  const int number = RecordNumberOf(answer);
  if (number < 1 || number > Take(malldata::ProductCount(session.ProductFile()))) {
    Refuse(session.screen, "No Such Record");
    return;
  }
  EditProduct(session, number);
}

}  // namespace

StockNumberFound FindStockNumber(const DosPath& productFile, std::string_view answer) {
  const std::string wanted = platform::UpperCase(platform::Trim(answer));
  const std::optional<double> typed =
      wanted.empty() ? std::nullopt : platform::ReadTypedNumber(wanted);
  const std::optional<int16_t> typed16 = SearchedNumber(typed);
  const std::string wantedNumber = typed16 ? numberText(*typed16) : "";
  StockNumberFound found;
  found.beyondSearch = typed && !typed16;
  Check(malldata::ScanProducts(productFile, [&](int n, const ProductRecord& product) {
    const std::string code = platform::Trim(product.stockNumber);
    if (platform::UpperCase(code) == wanted) {
      found = StockNumberFound{n, true, false};
      return false;
    }
    if (found.number == 0 && typed16 && !code.empty()) {
      const std::optional<int16_t> stock = SearchedNumber(platform::ReadTypedNumber(code));
      if (stock && numberText(*stock).find(wantedNumber) != std::string::npos) found.number = n;
    }
    return true;
  }));
  return found;
}

void EditProducts(Session& session) {
  for (;;) {
    const std::string method = MethodBox(session.screen);
    if (method == "1") {
      EditByStockNumber(session);
    } else if (method == "2") {
      EditByRecordNumber(session);
    } else {
      return;
    }
  }
}

}  // namespace stocker
