#include "offline/stocker/add.h"

#include <string_view>

#include "malldata/product.h"
#include "offline/stocker/entry.h"
#include "offline/stocker/screens.h"
#include "platform/textscreen.h"

namespace stocker {

namespace {

const FieldLayout kConfirmation = {
    .labels = {"StockNumber: ", "Department: ", "Vendor/Maker: ", "Description: ",
               "Weight in Ounces: ", "Amount: ", "Number in Inventory: ",
               "Is This Product on Sale: ", "Sale Price: ", "Sale Ends: "},
    .labelFg = 12,
    .labelBg = 0,
    .valueFg = 12,
    .valueBg = 0,
    .monthFirst = true};

void Confirmation(platform::TextScreen& screen, const ProductRecord& p) {
  screen.SetColor(12, 0);
  screen.ClearScreen();
  PrintFields(screen, p, kConfirmation);
  screen.Print("");
  screen.Print(" [Y/N] Is This Correct: ", false);
}

}  // namespace

void AddProduct(Session& session) {
  BlueScreen(session.screen);
  for (int field = static_cast<int>(Field::kStockNumber);
       field <= static_cast<int>(Field::kDaysOnSale); ++field) {
    if (!AskField(session, static_cast<Field>(field), Dialogue::kAdd)) return;  // left: not added
  }
  Confirmation(session.screen, session.product);
  const std::string answer = Answer(session.screen);
  if (answer == "N" || answer == "n") return;
  Take(malldata::AppendProduct(session.ProductFile(), session.product, session.lockWait));
}

}  // namespace stocker
