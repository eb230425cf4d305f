#include "offline/stocker/add.h"

#include "malldata/numbers.h"
#include "offline/stocker/entry.h"
#include "offline/stocker/screens.h"

namespace stocker {

namespace {

void Confirmation(platform::TextScreen& screen, const ProductRecord& p) {
  using malldata::numberText;
  screen.SetColor(12, 0);
  screen.ClearScreen();
  screen.Print("StockNumber: " + p.stockNumber);
  screen.Print("Department: " + p.department);
  screen.Print("Vendor/Maker: " + p.vendor);
  screen.Print("Description: ");
  for (const std::string& line : p.description) screen.Print(line);
  screen.Print("Weight in Ounces: " + numberText(p.weightOunces));
  screen.Print("Amount: " + numberText(p.amount));
  screen.Print("Number in Inventory: " + numberText(p.inventory));
  screen.Print("Is This Product on Sale: " + std::string(1, p.onSale));
  screen.Print("Sale Price: " + numberText(p.salePrice));
  screen.Print("Sale Ends: " + SaleEndText(p.saleEnd, true));
  screen.Print("");
  screen.Print(" [Y/N] Is This Correct: ", false);
}

}  // namespace

void AddProduct(Session& session) {
  BlueScreen(session.screen);
  for (int field = static_cast<int>(Field::kStockNumber);
       field <= static_cast<int>(Field::kDaysOnSale); ++field) {
    AskField(session, static_cast<Field>(field), Dialogue::kAdd);
  }
  Confirmation(session.screen, session.product);
  const std::string answer = Answer(session.screen);
  if (answer == "N" || answer == "n") return;
  Take(malldata::AppendProduct(session.ProductFile(), session.product));
}

}  // namespace stocker
