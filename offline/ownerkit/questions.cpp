#include "offline/ownerkit/questions.h"

#include <optional>
#include <vector>

#include "malldata/numberrules.h"
#include "offline/ownerkit/ownerkit.h"
#include "offline/toolkit/answers.h"
#include "offline/toolkit/makewind.h"
#include "platform/numbers.h"
#include "platform/text.h"

namespace ownerkit {

namespace {

using malldata::StoreRecord;

StoreField Text(std::string StoreRecord::*member, size_t width) {
  return {.kind = StoreField::kText, .text = member, .width = width};
}
StoreField Flag(char StoreRecord::*member) { return {.kind = StoreField::kFlag, .flag = member}; }
StoreField Number(double StoreRecord::*member,
                  const malldata::NumberRule& rule = malldata::kChargeRule) {
  return {.kind = StoreField::kNumber, .number = member, .rule = &rule};
}
StoreField Description() { return {.kind = StoreField::kDescription}; }
StoreField Department(int slot) { return {.kind = StoreField::kDepartment, .slot = slot}; }

// The yes-or-no questions of a credit card and of the ways to pay and ship.
const std::string kCardNotLine = " If Not Press  N.  One Character Maximum.  Then Press [ENTER]";

std::vector<Question> MakeCreateQuestions() {
  std::vector<Question> q = {
      {.field = Text(&StoreRecord::storeName, 80),
       .blanks = 78,
       .helpColumn = 8,
       .help = {" Please Enter the Name of Your Store.  80 Characters Maximum.",
                " Then Press [Enter]."},
       .prompt = " Please Enter the Name of Your Store:"},
      {.field = Text(&StoreRecord::mailingAddress, 80),
       .blanks = 78,
       .helpColumn = 8,
       .help = {" Please Enter Your Mailing Address.  80 Characters Maximum.",
                " Do not include City, State or Zip. Then Press [Enter]."},
       .prompt = " Please Enter Your Mailing Address:"},
      {.field = Text(&StoreRecord::cityStateZip, 80),
       .blanks = 78,
       .helpColumn = 8,
       .help = {" Please Enter Your City, State and Zip.  80 Characters Maximum.",
                " Then Press [Enter]."},
       .prompt = " Please Enter Your City, State and Zip Address:"},
      {.field = Text(&StoreRecord::phone, 40),
       .blanks = 78,
       .helpColumn = 8,
       .help = {" Please Enter Your Business Phone.  40 Characters Maximum.",
                " Then Press [Enter]."},
       .prompt = " Please Enter Your Business Phone:"},
      {.field = Text(&StoreRecord::ownerNames, 80),
       .blanks = 78,
       .helpColumn = 8,
       .help = {" Please Enter the Name of the Store Owner(s). 80 Characters Maximum.",
                " If more than One Owner Seperate by a Space. Then Press [Enter]."},
       .prompt = " Please Enter the Name or Names of the Store Owners:"},
      {.field = Text(&StoreRecord::storeType, 80),
       .blanks = 78,
       .helpColumn = 8,
       .help = {" Please Enter the Type of Store you own . 80 Characters Maximum.",
                " For Example: Service, Mail Order, Food, etc.. Then Press [Enter]."},
       .prompt = " Please Enter The Type of Store You Own:"},
      {.field = Description(),
       .blanks = 78,
       .helpColumn = 5,
       .help = {" You now have 5 lines in which to enter a detailed description of your",
                " Business.  Line Wrap is NOT Active and 80 Characters per line. When",
                " Finished Press [ENTER] until a new screen appears."},
       .prompt = " Please Enter A Detailed Description Of your Business:"},
      {.field = Flag(&StoreRecord::acceptsDinersAncillary),
       .blanks = 1,
       .helpColumn = 5,
       .help = {" If Your Business Accepts Diners Ancillary Credit Cards Then Press Y.",
                kCardNotLine},
       .prompt = " Does your business Accept Diners Ancillary Credit Cards [Y or N] :"},
      {.field = Flag(&StoreRecord::acceptsDinersClub),
       .blanks = 1,
       .helpColumn = 5,
       .help = {" If Your Business Accepts Diners Club Credit Cards Then Press Y. If",
                " Not Press  N.  One Character Maximum.  Then Press [ENTER]"},
       .prompt = " Does your business Accept Diners Club Credit Cards [Y or N] :"},
      {.field = Flag(&StoreRecord::acceptsAmericanExpress),
       .blanks = 1,
       .helpColumn = 5,
       .help = {" If Your Business Accepts American Express Credit Cards Then Press Y.",
                kCardNotLine},
       .prompt = " Does your business Accept American Express Credit Cards [Y or N] :"},
      {.field = Flag(&StoreRecord::acceptsCarteBlanche),
       .blanks = 1,
       .helpColumn = 5,
       .help = {" If Your Business Accepts Carte Blanche Credit Cards Then Press Y.", kCardNotLine},
       .prompt = " Does your business Accept Carte Blanche Credit Cards [Y or N] :"},
      {.field = Flag(&StoreRecord::acceptsVisa),
       .blanks = 1,
       .helpColumn = 8,
       .help = {" If Your Business Accepts Visa Credit Cards Then Press Y.", kCardNotLine},
       .prompt = " Does your business Accept Visa Credit Cards [Y or N] :"},
      {.field = Flag(&StoreRecord::acceptsMasterCard),
       .blanks = 1,
       .helpColumn = 8,
       .help = {" If Your Business Accepts MasterCard Credit Cards Then Press Y.", kCardNotLine},
       .prompt = " Does your business Accept MasterCard Credit Cards [Y or N] :"},
      {.field = Flag(&StoreRecord::acceptsDiscover),
       .blanks = 1,
       .helpColumn = 5,
       .help = {" If Your Business Accepts Discover Credit Cards Then Press Y.", kCardNotLine},
       .prompt = " Does your business Accept Discover Credit Cards [Y or N] :"},
      {.field = Number(&StoreRecord::taxRate, malldata::kTaxRateRule),
       .blanks = 9,
       .helpColumn = 5,
       .help = {" Please Enter the Tax Percentage Rate you charge. For example, for 8%",
                " Sales tax you Would Enter a 8 .  Then Press [ENTER]."},
       .prompt = " What is the Sales Tax Rate:"},
      {.field = Text(&StoreRecord::taxState, 2),
       .blanks = 2,
       .helpColumn = 5,
       .help = {" Please Enter State Sales Tax Is Charged. 2 Characters Maximum. If",
                " No Sales Tax then enter 00 .  Then Press [Enter]."},
       .prompt = " Please Enter State Where you Charge Sales Tax :"},
      {.field = Flag(&StoreRecord::acceptsCod),
       .blanks = 1,
       .helpColumn = 8,
       .help = {" If your Business Accepts C.O.D. Orders then enter a Y . If Not then",
                " Enter a N  . One Character Maximum. Then Press [Enter]."},
       .prompt = " Does your business accept C.O.D. Orders [Y/N] :"},
      {.field = Flag(&StoreRecord::acceptsChecks),
       .blanks = 1,
       .helpColumn = 8,
       .help = {" If your Business Accepts Checks then enter a Y . If Not then",
                " Enter a N  .  One Character Maximum. Then Press [Enter]."},
       .prompt = " Does your business accept Checks [Y/N] :"},
      {.field = Flag(&StoreRecord::acceptsMoneyOrders),
       .blanks = 1,
       .helpColumn = 5,
       .help = {" If your Business Accepts Money Orders then enter a Y . If Not then",
                " Enter a N  .  One Character Maximum. Then Press [Enter]."},
       .prompt = " Does your business accept Money Orders [Y/N] :"},
      {.field = Flag(&StoreRecord::acceptsCreditCards),
       .blanks = 1,
       .helpColumn = 8,
       .help = {" If your Business Accepts Credit Cards then enter a Y . If Not then",
                " Enter a N  . One Character Maximum. Then Press [Enter]."},
       .prompt = " Does your business accept Credit Card Orders [Y/N] :"},
      {.field = Flag(&StoreRecord::draftServices),
       .blanks = 1,
       .helpColumn = 8,
       .help = {" If your Business Participate in Draft Service then enter a Y .",
                " If not then Enter a N . One Character Maximum. Then Press [Enter]."},
       .prompt = " Does your business Participate in Draft Services [Y/N] :"},
      {.field = Number(&StoreRecord::codExtra),
       .blanks = 31,
       .helpColumn = 8,
       .help = {" Enter the Amount Extra You Charge For C.O.D. Orders .", " Then Press [Enter]."},
       .prompt = " Enter Amount Extra you Charge for C.O.D. Orders :"},
      {.field = Number(&StoreRecord::checkExtra),
       .blanks = 31,
       .helpColumn = 8,
       .help = {" Enter the Amount Extra You Charge For Check Orders .", " Then Press [Enter]."},
       .prompt = " Enter Amount Extra you Charge for Check Orders :"},
      {.field = Number(&StoreRecord::creditCardExtra),
       .blanks = 31,
       .helpColumn = 8,
       .help = {" Enter the Amount Extra You Charge For Credit Card Orders .",
                " Then Press [Enter]."},
       .prompt = " Enter Amount Extra you Charge for Credit Card Orders :"},
      {.field = Flag(&StoreRecord::shipsUsPostal),
       .blanks = 1,
       .helpColumn = 8,
       .help = {" If your Business Ships by U.S. Mail then enter a Y . If not",
                " then Enter a N  .  One Character Maximum. Then Press [Enter]."},
       .prompt = " Does your business ship by U.S. Mail [Y/N] :"},
      {.field = Number(&StoreRecord::usPostalBase),
       .blanks = 16,
       .helpColumn = 8,
       .help = {" Please Enter Base Rate for Shipping U.S. Mail . If you do not ",
                " Ship By U.S. Mail then enter a  0 . Then Press [Enter]."},
       .prompt = " Enter Base Rate for Shipping U.S. Mail :"},
      {.field = Number(&StoreRecord::usPostalPerOunce),
       .blanks = 14,
       .helpColumn = 5,
       .help = {" Please Enter Per Ounce Rate for Shipping U.S. Mail . If you do not",
                " Ship by U.S. Mail then enter a  0 . Then Press [Enter]."},
       .prompt = " Enter Per Ounce Rate for Shipping U.S. Mail :"},
      {.field = Flag(&StoreRecord::shipsUpsGround),
       .blanks = 1,
       .helpColumn = 8,
       .help = {" If your Business Ships by UPS Ground then enter a Y . If not",
                " then Enter a N  .  One Character Maximum. Then Press [Enter]."},
       .prompt = " Does your business ship by UPS Ground [Y/N] :"},
      {.field = Number(&StoreRecord::upsGroundBase),
       .blanks = 16,
       .helpColumn = 8,
       .help = {" Please Enter Base Rate for Shipping UPS Ground . If you do not ",
                " Ship By UPS Ground then enter a  0 . Then Press [Enter]."},
       .prompt = " Enter Base Rate for Shipping UPS Ground Mail :"},
      {.field = Number(&StoreRecord::upsGroundPerOunce),
       .blanks = 14,
       .helpColumn = 5,
       .help = {" Please Enter Per Ounce Rate for Shipping UPS Ground . If you do not",
                " Ship by UPS Ground then enter a  0 . Then Press [Enter]."},
       .prompt = " Enter Per Ounce Rate for Shipping UPS Ground Mail:"},
      {.field = Flag(&StoreRecord::shipsUpsOther),
       .blanks = 1,
       .helpColumn = 8,
       .help = {" If your Business Ships by UPS Other then enter a Y . If not",
                " then Enter a N  .  One Character Maximum. Then Press [Enter]."},
       .prompt = " Does your business ship by UPS Other [Y/N] :"},
      {.field = Number(&StoreRecord::upsOtherBase),
       .blanks = 16,
       .helpColumn = 8,
       .help = {"", " Ship By UPS Other then enter a  0 . Then Press [Enter]."},
       .prompt = " Enter Base Rate for Shipping UPS Other Mail :"},
      {.field = Number(&StoreRecord::upsOtherPerOunce),
       .blanks = 14,
       .helpColumn = 5,
       .help = {" Please Enter Per Ounce Rate for Shipping UPS Other . If you do not",
                " Ship by UPS Other then enter a  0 . Then Press [Enter]."},
       .prompt = " Enter Per Ounce Rate for Shipping UPS Other Mail:"},
      {.field = Flag(&StoreRecord::shipsFederalExpress),
       .blanks = 1,
       .helpColumn = 8,
       .help = {" If your Business Ships by Federal Express then enter a Y . If not",
                " then Enter a N  .  One Character Maximum. Then Press [Enter]."},
       .prompt = " Does your business ship by Federal Express [Y/N] :"},
      {.field = Number(&StoreRecord::federalExpressBase),
       .blanks = 16,
       .helpColumn = 8,
       .help = {" Please Enter Base Rate for Federal Express . If you do not ",
                " Ship By Federal Express then enter a  0 . Then Press [Enter]."},
       .prompt = " Enter Base Rate for Shipping Federal Express Mail :"},
      {.field = Number(&StoreRecord::federalExpressPerOunce),
       .blanks = 14,
       .helpColumn = 5,
       .help = {" Please Enter Per Ounce Rate for Shipping Fed Express . If you do not",
                " Ship by Federal Express then enter a  0 . Then Press [Enter]."},
       .prompt = " Enter Per Ounce Rate for Shipping Federal Express Mail:"},
      {.field = Department(0),
       .blanks = 30,
       .helpColumn = 5,
       .help = {" You Can Divide your store into Departments.  For Example: Food,",
                " Books, Software, etc. 30 Characters Maximum. Then Press ",
                " [Enter].If None Press Enter"},
       .prompt = " Enter Department # 1 In your Store:"},
  };
  for (int slot = 1; slot < malldata::kDepartmentSlots; ++slot) {
    q.push_back({.field = Department(slot),
                 .blanks = 30,
                 .helpColumn = 5,
                 .help = {" You Can Divide your store into Departments.  For Example: Food, Books,",
                          " Software, etc. 30 Characters Maximum.Then Press [Enter]. If",
                          " None Press Enter"},
                 .prompt = " Enter Department # " + std::to_string(slot + 1) + " In your Store:"});
  }
  return q;
}

// The help lines the edit pages show instead of the create dialogue's. The tax rate's are the
// create dialogue's: both ask for 8 for 8%.
std::array<std::string, 3> EditHelp(const Question& question) {
  if (question.field.kind == StoreField::kDepartment) {
    return {" You Can Divide your store into Departments.  For Example: Food, Books,",
            question.field.slot == 0
                ? " Software, etc. 30 Characters Maximum. Then Press [Enter].If None Press Enter"
                : " Software, etc. 30 Characters Maximum.Then Press [Enter].If None Press Enter",
            ""};
  }
  return question.help;
}

void PaintEntryScreen(platform::TextScreen& screen, const std::array<std::string, 3>& help,
                      int helpColumn, const std::string& prompt) {
  toolkit::Window(screen, 2, 1, 11, 79, {.fg = 1, .bg = 1});
  toolkit::Window(screen, 20, 5, 23, 75, {.frame = 2, .fg = 0, .bg = 7});
  for (int i = 0; i < 3; ++i) Put(screen, 21 + i, helpColumn, help[static_cast<size_t>(i)], 0, 7);
  Put(screen, 5, 4, prompt, 12, 1);
}

}  // namespace

const Question& CreateQuestion(int step) {
  static const std::vector<Question> questions = MakeCreateQuestions();
  return questions.at(static_cast<size_t>(step - 1));
}

bool AskQuestion(platform::TextScreen& screen, const Question& question, Asking asking,
                 StoreRecord& store) {
  const std::array<std::string, 3>& help =
      asking == Asking::kEdit ? EditHelp(question) : question.help;
  const std::string blanks(static_cast<size_t>(question.blanks), ' ');
  const StoreField& field = question.field;
  PaintEntryScreen(screen, help, question.helpColumn, question.prompt);
  if (field.kind == StoreField::kDescription) {
    for (int row = 6; row <= 10; ++row) Put(screen, row, 1, blanks, 12, 0);
    std::array<std::string, 5> lines;
    for (int line = 0; line < 5; ++line) {
      // Editing, each line comes up as it is.
      const std::string current =
          asking == Asking::kEdit ? platform::TrimRight(store.description[line]) : "";
      screen.Locate(6 + line, 1);
      screen.SetColor(12, 0);
      const std::optional<std::string> typed = toolkit::DialogueLine(screen, {.initial = current});
      if (!typed) return false;
      lines[line] = platform::FitText(*typed, 80);
    }
    store.description = lines;
    return true;
  }
  // A number or an edit page's department is asked again until it is one, the reason under the
  // prompt.
  std::string problem;
  for (;;) {
    if (!problem.empty()) {
      PaintEntryScreen(screen, help, question.helpColumn, question.prompt);
      Put(screen, 8, 4, " " + problem + " ", 14, 1);
    }
    Put(screen, 6, 1, blanks, 12, 0);
    screen.Locate(6, 1);
    screen.SetColor(12, 0);
    const bool questionMark = field.kind == StoreField::kNumber ||
                              (field.kind == StoreField::kDepartment && asking == Asking::kEdit);
    if (questionMark) screen.Print("? ", false);
    const std::optional<std::string> answer = toolkit::DialogueLine(screen);
    if (!answer) return false;
    switch (field.kind) {
      case StoreField::kText:
        store.*field.text = platform::FitText(*answer, field.width);
        return true;
      case StoreField::kFlag:
        store.*field.flag = answer->empty() ? ' ' : (*answer)[0];
        return true;
      case StoreField::kNumber: {
        const malldata::NumberReading reading = malldata::ReadNumberAgainst(*answer, *field.rule);
        if (reading.value) {
          store.*field.number = *reading.value;
          return true;
        }
        problem = reading.problem;
        break;
      }
      case StoreField::kDepartment: {
        const std::optional<std::string> item =
            asking == Asking::kEdit ? toolkit::ReadItemAnswer(*answer) : *answer;
        if (item) {
          store.departments[static_cast<size_t>(field.slot)] = platform::FitText(*item, 30);
          return true;
        }
        problem = "Redo from start";
        break;
      }
      case StoreField::kDescription:
        return true;
    }
  }
}

std::string FieldText(const StoreRecord& store, const StoreField& field) {
  switch (field.kind) {
    case StoreField::kText:
      return store.*field.text;
    case StoreField::kFlag:
      return std::string(1, store.*field.flag);
    case StoreField::kNumber:
      return platform::numberText(store.*field.number);
    case StoreField::kDescription:
      return store.description[static_cast<size_t>(field.slot)];
    case StoreField::kDepartment:
      return store.departments[static_cast<size_t>(field.slot)];
  }
  return "";
}

}  // namespace ownerkit
