#include "offline/stocker/entry.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "malldata/numberrules.h"
#include "malldata/store.h"
#include "offline/stocker/screens.h"
#include "offline/toolkit/answers.h"
#include "offline/toolkit/makewind.h"
#include "platform/dosfs.h"
#include "platform/numbers.h"
#include "platform/pccolours.h"
#include "platform/status.h"
#include "platform/text.h"
#include "platform/textscreen.h"

namespace stocker {

namespace colour = platform::colour;

namespace {

struct Question {
  int blanks;
  int helpColumn;
  std::vector<std::string> help;
  std::string prompt;
};

// The questions of the add dialogue, in field order.
const Question kQuestions[] = {
    {.blanks = 10,
     .helpColumn = 8,
     .help = {" Please Enter the Stock Number/Product Code of Product.",
              " 10 Characters Maximum. Then Press [Enter]."},
     .prompt = " Please Enter the Stock Number for This Product:"},
    {.blanks = 30,
     .helpColumn = 5,
     .help = {" Please Enter the Department This Product is Located. For example:",
              " Electronics, Books, Food, etc. 30 Characters Maximum. Then", " Press [Enter]."},
     .prompt = " Please Enter the Department for This Product:"},
    {.blanks = 30,
     .helpColumn = 8,
     .help = {" Please Enter Brand or Maker/Vendor of this Product.",
              " 30 Characters Maximum. Then Press [Enter]."},
     .prompt = " Please Enter the Makers' Name of This Product:"},
    {.blanks = 79,
     .helpColumn = 5,
     .help = {" You now have 5 lines in which to enter a detailed description of this",
              " Product.  Line Wrap is NOT Active and 80 Characters per line. When",
              " Finished Press [ENTER] until a new screen appears."},
     .prompt = " Please Enter A Detailed Description Of this Product:"},
    {.blanks = 78,
     .helpColumn = 8,
     .help = {" Please Enter the Weight (In Ounces) of this Product.", " Then Press [Enter]."},
     .prompt = " Please Enter the Weight of this Product:"},
    {.blanks = 78,
     .helpColumn = 8,
     .help = {" Please Enter the Amount this Product Costs.", " Then Press [Enter]."},
     .prompt = " Please Enter the Cost of this Product:"},
    {.blanks = 78,
     .helpColumn = 5,
     .help = {" Please Enter How many of this Product you Have in Inventory. If ",
              " Unlimited enter 9999999999. Then Press [Enter]."},
     .prompt = " Please Enter the Inventory Amount of this Product:"},
    {.blanks = 1,
     .helpColumn = 8,
     .help = {" If this item is on Sale then Enter a Y.  If not then Enter.",
              " a N . Then Press [Enter]."},
     .prompt = " Is this product on Sale:"},
    {.blanks = 78,
     .helpColumn = 8,
     .help = {" If this Item is on Sale, Enter the SALE PRICE.  If Not on.",
              " Sale then enter a 0 . Then Press [Enter]."},
     .prompt = " Please Enter the sale price of this Product:"},
    {.blanks = 78,
     .helpColumn = 5,
     .help = {" If this product is on sale, Enter the NUMBER OF DAYS It is on.",
              " Sale starting Today. For example; 30. Then Press [Enter]."},
     .prompt = " Please Enter Days this product is On Sale:"},
};

// The edit dialogue asks the department with two help lines and no department list.
const Question kEditDepartment = {
    .blanks = 30,
    .helpColumn = 5,
    .help = {" Please Enter the Department This Product is Located. For example:",
             " Electronics, Books, Food, etc. 30 Characters Maximum. Then Press [Enter]."},
    .prompt = " Please Enter the Department for This Product:"};

constexpr int kAnswerRow = 6;

const Question& QuestionOf(Field field, Dialogue dialogue) {
  if (field == Field::kDepartment && dialogue == Dialogue::kEdit) return kEditDepartment;
  return kQuestions[static_cast<int>(field) - 1];
}

void Blanks(platform::TextScreen& screen, int row, int width) {
  SayAt(screen, row, 1, std::string(static_cast<size_t>(width), ' '), colour::kLightRed,
        colour::kBlack);
}

// The blue top with the prompt, the grey help box and the blanks of the answer.
void EntryScreen(platform::TextScreen& screen, const Question& question) {
  toolkit::Window(screen, 2, 1, 9, 79, {.fg = colour::kBlue, .bg = colour::kBlue});
  toolkit::Window(screen, 20, 5, 23, 75,
                  {.frame = 2, .fg = colour::kBlack, .bg = colour::kLightGrey});
  for (size_t i = 0; i < question.help.size(); ++i) {
    SayAt(screen, 21 + static_cast<int>(i), question.helpColumn, question.help[i], colour::kBlack,
          colour::kLightGrey);
  }
  SayAt(screen, 5, 4, question.prompt, colour::kLightRed, colour::kBlue);
  Blanks(screen, kAnswerRow, question.blanks);
}

// The store's ten department slots, for the owner to copy from. The list is only a help: a
// missing or unreadable store file shows none.
void DepartmentList(Session& session) {
  SayAt(session.screen, 8, 2, "Avalaible Departments:", colour::kYellow, colour::kBlue);
  if (!platform::FileExists(session.StoreFile())) return;
  platform::Result<malldata::StoreRecord> store = malldata::ReadStoreFile(session.StoreFile());
  if (!store) return;
  for (int slot = 0; slot < malldata::kDepartmentSlots; ++slot) {
    SayAt(session.screen, 9 + slot / 2, slot % 2 == 0 ? 2 : 40, store->departments[slot], 15,
          colour::kBlue);
  }
}

// A line answer at the start of `row`; nothing when the owner left the dialogue.
std::optional<std::string> ReadLine(platform::TextScreen& screen, int row,
                                    std::string_view current = {}) {
  screen.SetColor(colour::kLightRed, colour::kBlack);
  screen.Locate(row, 1);
  return toolkit::DialogueLine(screen, {.initial = current});
}

// The rule each number field is held to.
const malldata::NumberRule& RuleOf(Field field) {
  switch (field) {
    case Field::kWeight:
      return malldata::kWeightRule;
    case Field::kInventory:
      return malldata::kInventoryRule;
    case Field::kDaysOnSale:
      return malldata::kSaleDaysRule;
    default:
      return malldata::kPriceRule;  // the amount and the sale price
  }
}

// Asks a number field until the answer fits its rule, the reason of a refusal under the prompt;
// nothing when the owner left the dialogue.
std::optional<double> AskNumber(Session& session, const Question& question, Field field,
                                Dialogue dialogue) {
  platform::TextScreen& screen = session.screen;
  std::string problem;
  for (;;) {
    EntryScreen(screen, question);
    if (!problem.empty()) SayAt(screen, 8, 4, " " + problem + " ", colour::kYellow, colour::kBlue);
    screen.SetColor(colour::kLightRed, colour::kBlack);
    screen.Locate(kAnswerRow, 1);
    if (dialogue == Dialogue::kEdit) screen.Print("? ", false);
    const std::optional<std::string> answer = toolkit::DialogueLine(screen);
    if (!answer) return std::nullopt;
    const malldata::NumberReading reading = malldata::ReadNumberAgainst(*answer, RuleOf(field));
    if (reading.value) return *reading.value;
    problem = reading.problem;
  }
}

}  // namespace

bool AskField(Session& session, Field field, Dialogue dialogue) {
  platform::TextScreen& screen = session.screen;
  ProductRecord& product = session.product;
  const Question& question = QuestionOf(field, dialogue);
  switch (field) {
    case Field::kWeight:
    case Field::kAmount:
    case Field::kInventory:
    case Field::kSalePrice:
    case Field::kDaysOnSale: {
      const std::optional<double> value = AskNumber(session, question, field, dialogue);
      if (!value) return false;
      if (field == Field::kWeight) product.weightOunces = *platform::roundHalfEven(*value);
      if (field == Field::kAmount) product.amount = *value;
      if (field == Field::kInventory) product.inventory = *value;
      if (field == Field::kSalePrice) product.salePrice = *value;
      if (field == Field::kDaysOnSale) {
        product.saleStart = session.Today();
        product.saleEnd = product.saleStart + *value;
      }
      return true;
    }
    default:
      break;
  }
  EntryScreen(screen, question);
  if (field == Field::kDescription) {
    for (int line = 1; line < 5; ++line) Blanks(screen, kAnswerRow + line, line < 4 ? 79 : 78);
    std::array<std::string, 5> lines;
    for (int line = 0; line < 5; ++line) {
      // Editing, each line comes up as it is.
      const std::string current =
          dialogue == Dialogue::kEdit ? platform::TrimRight(product.description[line]) : "";
      const std::optional<std::string> typed = ReadLine(screen, kAnswerRow + line, current);
      if (!typed) return false;
      lines[line] = platform::FitText(*typed, 80);
    }
    product.description = lines;
    return true;
  }
  if (field == Field::kDepartment && dialogue == Dialogue::kAdd) DepartmentList(session);
  const std::optional<std::string> answer = ReadLine(screen, kAnswerRow);
  if (!answer) return false;
  switch (field) {
    case Field::kStockNumber:
      product.stockNumber = platform::FitText(*answer, 10);
      break;
    case Field::kDepartment:
      product.department = platform::FitText(*answer, 30);
      break;
    case Field::kVendor:
      product.vendor = platform::FitText(*answer, 30);
      break;
    case Field::kOnSale:
      product.onSale = answer->empty() ? ' ' : (*answer)[0];
      break;
    default:
      break;
  }
  return true;
}

void CopyField(Field field, const ProductRecord& from, ProductRecord& to) {
  switch (field) {
    case Field::kStockNumber:
      to.stockNumber = from.stockNumber;
      break;
    case Field::kDepartment:
      to.department = from.department;
      break;
    case Field::kVendor:
      to.vendor = from.vendor;
      break;
    case Field::kDescription:
      to.description = from.description;
      break;
    case Field::kWeight:
      to.weightOunces = from.weightOunces;
      break;
    case Field::kAmount:
      to.amount = from.amount;
      break;
    case Field::kInventory:
      to.inventory = from.inventory;
      break;
    case Field::kOnSale:
      to.onSale = from.onSale;
      break;
    case Field::kSalePrice:
      to.salePrice = from.salePrice;
      break;
    case Field::kDaysOnSale:
      to.saleStart = from.saleStart;
      to.saleEnd = from.saleEnd;
      break;
  }
}

}  // namespace stocker
