#include "offline/stocker/edit.h"

#include "malldata/numbers.h"
#include "offline/stocker/entry.h"
#include "offline/stocker/screens.h"

namespace stocker {

namespace {

using malldata::numberText;

// Blue on light grey: the method box and the screens that follow it.
void EditColours(platform::TextScreen& screen) { screen.SetColor(1, 15); }

std::string MethodBox(platform::TextScreen& screen) {
  BlackScreen(screen);
  EditColours(screen);
  Window(screen, 10, 10, 16, 70, 2, 0, 7);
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
    {"[1] StockNumber: ", "[2] Department: ", "[3] Vendor: ", "[4] Description:", "[5] Weight: ",
     "[6] Amount: $", "[7] Number in Inventory: ", "[8] Is This Item on Sale: ", "[9] Sale Price: ",
     "[10] Sale Ends: "},
    1,
    15,
    1,
    15,
    true};

// The product numbered, then the number of the field to ask again.
std::string EditScreen(platform::TextScreen& screen, const ProductRecord& p) {
  screen.ClearScreen();
  PrintFields(screen, p, kEditScreen);
  screen.Print("Enter the Number in [BRACKETS] You wish to Edit OR Press [ENTER] to Continue: ",
               false);
  return Answer(screen);
}

// Shows product `number`, asks the field chosen and writes the product back when `always` or a
// field number was chosen.
void EditProduct(Session& session, int number, bool always) {
  session.product = Take(malldata::ReadProduct(session.ProductFile(), number));
  const std::string choice = EditScreen(session.screen, session.product);
  BlueScreen(session.screen);
  for (int field = 1; field <= 10; ++field) {
    if (choice == std::to_string(field)) {
      AskField(session, static_cast<Field>(field), Dialogue::kEdit);
    }
  }
  const double chosen = malldata::textValue(choice);
  if (always || (chosen >= 1 && chosen <= 10)) {
    Check(
        malldata::RewriteProduct(session.ProductFile(), number, session.product, session.lockWait));
  }
}

void EditByStockNumber(Session& session) {
  const std::string answer = AskOnBlack(session.screen, "Please Enter Stock Number to Edit: ");
  platform::Result<int16_t> typed = malldata::roundHalfEven(malldata::textValue(answer));
  if (!typed) {
    Refuse(session.screen, "Stock numbers are searched from -32768 to 32767.");
    return;
  }
  const int number = FindStockNumber(session.ProductFile(), *typed);
  if (number > 0) EditProduct(session, number, true);
}

void EditByRecordNumber(Session& session) {
  const std::string answer =
      AskOnBlack(session.screen, "Please Enter Product Record Number to Edit: ");
  const int number = RecordNumberOf(answer);
  if (number < 1 || number > Take(malldata::ProductCount(session.ProductFile()))) {
    Refuse(session.screen, "No Such Record");
    return;
  }
  EditProduct(session, number, false);
}

}  // namespace

int FindStockNumber(const DosPath& productFile, int16_t typed) {
  const std::string wanted = numberText(typed);
  int found = 0;
  Check(malldata::ScanProducts(productFile, [&](int number, const ProductRecord& product) {
    platform::Result<int16_t> stock =
        malldata::roundHalfEven(malldata::textValue(product.stockNumber));
    if (stock && numberText(*stock).find(wanted) != std::string::npos) {
      found = number;
      return false;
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
