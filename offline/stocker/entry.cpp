#include "offline/stocker/entry.h"

#include <optional>
#include <string>
#include <vector>

#include "malldata/numbers.h"
#include "malldata/store.h"
#include "offline/stocker/screens.h"
#include "offline/toolkit/answers.h"

namespace stocker {

namespace {

struct Question {
  int blanks;
  int helpColumn;
  std::vector<std::string> help;
  std::string prompt;
};

// The questions of the add dialogue, in field order.
const Question kQuestions[] = {
    {10,
     8,
     {" Please Enter the Stock Number/Product Code of Product.",
      " 10 Characters Maximum. Then Press [Enter]."},
     " Please Enter the Stock Number for This Product:"},
    {30,
     5,
     {" Please Enter the Department This Product is Located. For example:",
      " Electronics, Books, Food, etc. 30 Characters Maximum. Then", " Press [Enter]."},
     " Please Enter the Department for This Product:"},
    {30,
     8,
     {" Please Enter Brand or Maker/Vendor of this Product.",
      " 30 Characters Maximum. Then Press [Enter]."},
     " Please Enter the Makers' Name of This Product:"},
    {79,
     5,
     {" You now have 5 lines in which to enter a detailed description of this",
      " Product.  Line Wrap is NOT Active and 80 Characters per line. When",
      " Finished Press [ENTER] until a new screen appears."},
     " Please Enter A Detailed Description Of this Product:"},
    {78,
     8,
     {" Please Enter the Weight (In Ounces) of this Product.", " Then Press [Enter]."},
     " Please Enter the Weight of this Product:"},
    {78,
     8,
     {" Please Enter the Amount this Product Costs.", " Then Press [Enter]."},
     " Please Enter the Cost of this Product:"},
    {78,
     5,
     {" Please Enter How many of this Product you Have in Inventory. If ",
      " Unlimited enter 9999999999. Then Press [Enter]."},
     " Please Enter the Inventory Amount of this Product:"},
    {1,
     8,
     {" If this item is on Sale then Enter a Y.  If not then Enter.", " a N . Then Press [Enter]."},
     " Is this product on Sale:"},
    {78,
     8,
     {" If this Item is on Sale, Enter the SALE PRICE.  If Not on.",
      " Sale then enter a 0 . Then Press [Enter]."},
     " Please Enter the sale price of this Product:"},
    {78,
     5,
     {" If this product is on sale, Enter the NUMBER OF DAYS It is on.",
      " Sale starting Today. For example; 30. Then Press [Enter]."},
     " Please Enter Days this product is On Sale:"},
};

// The edit dialogue asks the department with two help lines and no department list.
const Question kEditDepartment = {
    30,
    5,
    {" Please Enter the Department This Product is Located. For example:",
     " Electronics, Books, Food, etc. 30 Characters Maximum. Then Press [Enter]."},
    " Please Enter the Department for This Product:"};

constexpr int kAnswerRow = 6;
constexpr int kLightRed = 12;
constexpr int kBlue = 1;
constexpr int kBlack = 0;
constexpr int kLightGrey = 7;

const Question& QuestionOf(Field field, Dialogue dialogue) {
  if (field == Field::kDepartment && dialogue == Dialogue::kEdit) return kEditDepartment;
  return kQuestions[static_cast<int>(field) - 1];
}

void Blanks(platform::TextScreen& screen, int row, int width) {
  SayAt(screen, row, 1, std::string(static_cast<size_t>(width), ' '), kLightRed, kBlack);
}

// The blue top with the prompt, the grey help box and the blanks of the answer.
void EntryScreen(platform::TextScreen& screen, const Question& question) {
  Window(screen, 2, 1, 9, 79, 0, kBlue, kBlue);
  Window(screen, 20, 5, 23, 75, 2, kBlack, kLightGrey);
  for (size_t i = 0; i < question.help.size(); ++i) {
    SayAt(screen, 21 + static_cast<int>(i), question.helpColumn, question.help[i], kBlack,
          kLightGrey);
  }
  SayAt(screen, 5, 4, question.prompt, kLightRed, kBlue);
  Blanks(screen, kAnswerRow, question.blanks);
}

// The store's ten department slots, for the owner to copy from. The list is only a help: a
// missing or unreadable store file shows none.
void DepartmentList(Session& session) {
  SayAt(session.screen, 8, 2, "Avalaible Departments:", 14, kBlue);
  if (!platform::FileExists(session.StoreFile())) return;
  platform::Result<malldata::StoreRecord> store = malldata::ReadStoreFile(session.StoreFile());
  if (!store) return;
  for (int slot = 0; slot < malldata::kDepartmentSlots; ++slot) {
    SayAt(session.screen, 9 + slot / 2, slot % 2 == 0 ? 2 : 40, store->departments[slot], 15,
          kBlue);
  }
}

std::string ReadLine(platform::TextScreen& screen, int row) {
  screen.SetColor(kLightRed, kBlack);
  screen.Locate(row, 1);
  return Answer(screen);
}

double ReadNumber(platform::TextScreen& screen, Dialogue dialogue) {
  if (dialogue == Dialogue::kAdd) return malldata::textValue(ReadLine(screen, kAnswerRow));
  screen.SetColor(kLightRed, kBlack);
  screen.Locate(kAnswerRow, 1);
  return toolkit::NumberAnswer(screen);
}

// Asks until the weight fits its 16-bit field.
int16_t AskWeight(Session& session, const Question& question, Dialogue dialogue) {
  for (bool refused = false;; refused = true) {
    EntryScreen(session.screen, question);
    if (refused) {
      SayAt(session.screen, 8, 4,
            " Weights are whole ounces from -32768 to 32767; please enter it again.", 14, kBlue);
    }
    platform::Result<int16_t> weight =
        malldata::roundHalfEven(ReadNumber(session.screen, dialogue));
    if (weight) return *weight;
  }
}

}  // namespace

void AskField(Session& session, Field field, Dialogue dialogue) {
  platform::TextScreen& screen = session.screen;
  ProductRecord& product = session.product;
  const Question& question = QuestionOf(field, dialogue);
  if (field == Field::kWeight) {
    product.weightOunces = AskWeight(session, question, dialogue);
    return;
  }
  EntryScreen(screen, question);
  switch (field) {
    case Field::kStockNumber:
      product.stockNumber = malldata::FitText(ReadLine(screen, kAnswerRow), 10);
      break;
    case Field::kDepartment:
      if (dialogue == Dialogue::kAdd) DepartmentList(session);
      product.department = malldata::FitText(ReadLine(screen, kAnswerRow), 30);
      break;
    case Field::kVendor:
      product.vendor = malldata::FitText(ReadLine(screen, kAnswerRow), 30);
      break;
    case Field::kDescription:
      for (int line = 1; line < 5; ++line) Blanks(screen, kAnswerRow + line, line < 4 ? 79 : 78);
      for (int line = 0; line < 5; ++line) {
        product.description[line] = malldata::FitText(ReadLine(screen, kAnswerRow + line), 80);
      }
      break;
    case Field::kAmount:
      product.amount = ReadNumber(screen, dialogue);
      break;
    case Field::kInventory:
      product.inventory = ReadNumber(screen, dialogue);
      break;
    case Field::kOnSale: {
      const std::string answer = ReadLine(screen, kAnswerRow);
      product.onSale = answer.empty() ? ' ' : answer[0];
      break;
    }
    case Field::kSalePrice:
      product.salePrice = ReadNumber(screen, dialogue);
      break;
    case Field::kDaysOnSale: {
      const double days = ReadNumber(screen, dialogue);
      product.saleStart = session.Today();
      product.saleEnd = product.saleStart + days;
      break;
    }
    case Field::kWeight:
      break;
  }
}

}  // namespace stocker
