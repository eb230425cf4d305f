#include "offline/ownerkit/questions.h"

#include <vector>

#include "malldata/fields.h"
#include "malldata/numberrules.h"
#include "malldata/numbers.h"
#include "offline/ownerkit/ownerkit.h"
#include "offline/toolkit/toolkit.h"

namespace ownerkit {

namespace {

using malldata::StoreRecord;

StoreField Text(std::string StoreRecord::*member, size_t width) {
  StoreField field{StoreField::kText};
  field.text = member;
  field.width = width;
  return field;
}
StoreField Flag(char StoreRecord::*member) {
  StoreField field{StoreField::kFlag};
  field.flag = member;
  return field;
}
StoreField Number(double StoreRecord::*member,
                  const malldata::NumberRule& rule = malldata::kChargeRule) {
  StoreField field{StoreField::kNumber};
  field.number = member;
  field.rule = &rule;
  return field;
}
StoreField Description() { return StoreField{StoreField::kDescription}; }
StoreField Department(int slot) {
  StoreField field{StoreField::kDepartment};
  field.slot = slot;
  return field;
}

// The yes-or-no questions of a credit card and of the ways to pay and ship.
const std::string kCardNotLine = " If Not Press  N.  One Character Maximum.  Then Press [ENTER]";

std::vector<Question> MakeCreateQuestions() {
  std::vector<Question> q = {
      {Text(&StoreRecord::storeName, 80),
       78,
       8,
       {" Please Enter the Name of Your Store.  80 Characters Maximum.", " Then Press [Enter]."},
       " Please Enter the Name of Your Store:"},
      {Text(&StoreRecord::mailingAddress, 80),
       78,
       8,
       {" Please Enter Your Mailing Address.  80 Characters Maximum.",
        " Do not include City, State or Zip. Then Press [Enter]."},
       " Please Enter Your Mailing Address:"},
      {Text(&StoreRecord::cityStateZip, 80),
       78,
       8,
       {" Please Enter Your City, State and Zip.  80 Characters Maximum.", " Then Press [Enter]."},
       " Please Enter Your City, State and Zip Address:"},
      {Text(&StoreRecord::phone, 40),
       78,
       8,
       {" Please Enter Your Business Phone.  40 Characters Maximum.", " Then Press [Enter]."},
       " Please Enter Your Business Phone:"},
      {Text(&StoreRecord::ownerNames, 80),
       78,
       8,
       {" Please Enter the Name of the Store Owner(s). 80 Characters Maximum.",
        " If more than One Owner Seperate by a Space. Then Press [Enter]."},
       " Please Enter the Name or Names of the Store Owners:"},
      {Text(&StoreRecord::storeType, 80),
       78,
       8,
       {" Please Enter the Type of Store you own . 80 Characters Maximum.",
        " For Example: Service, Mail Order, Food, etc.. Then Press [Enter]."},
       " Please Enter The Type of Store You Own:"},
      {Description(),
       78,
       5,
       {" You now have 5 lines in which to enter a detailed description of your",
        " Business.  Line Wrap is NOT Active and 80 Characters per line. When",
        " Finished Press [ENTER] until a new screen appears."},
       " Please Enter A Detailed Description Of your Business:"},
      {Flag(&StoreRecord::acceptsDinersAncillary),
       1,
       5,
       {" If Your Business Accepts Diners Ancillary Credit Cards Then Press Y.", kCardNotLine},
       " Does your business Accept Diners Ancillary Credit Cards [Y or N] :"},
      {Flag(&StoreRecord::acceptsDinersClub),
       1,
       5,
       {" If Your Business Accepts Diners Club Credit Cards Then Press Y. If",
        " Not Press  N.  One Character Maximum.  Then Press [ENTER]"},
       " Does your business Accept Diners Club Credit Cards [Y or N] :"},
      {Flag(&StoreRecord::acceptsAmericanExpress),
       1,
       5,
       {" If Your Business Accepts American Express Credit Cards Then Press Y.", kCardNotLine},
       " Does your business Accept American Express Credit Cards [Y or N] :"},
      {Flag(&StoreRecord::acceptsCarteBlanche),
       1,
       5,
       {" If Your Business Accepts Carte Blanche Credit Cards Then Press Y.", kCardNotLine},
       " Does your business Accept Carte Blanche Credit Cards [Y or N] :"},
      {Flag(&StoreRecord::acceptsVisa),
       1,
       8,
       {" If Your Business Accepts Visa Credit Cards Then Press Y.", kCardNotLine},
       " Does your business Accept Visa Credit Cards [Y or N] :"},
      {Flag(&StoreRecord::acceptsMasterCard),
       1,
       8,
       {" If Your Business Accepts MasterCard Credit Cards Then Press Y.", kCardNotLine},
       " Does your business Accept MasterCard Credit Cards [Y or N] :"},
      {Flag(&StoreRecord::acceptsDiscover),
       1,
       5,
       {" If Your Business Accepts Discover Credit Cards Then Press Y.", kCardNotLine},
       " Does your business Accept Discover Credit Cards [Y or N] :"},
      {Number(&StoreRecord::taxRate, malldata::kTaxRateRule),
       9,
       5,
       {" Please Enter the Tax Percentage Rate you charge. For example, for 8%",
        " Sales tax you Would Enter a 8 .  Then Press [ENTER]."},
       " What is the Sales Tax Rate:"},
      {Text(&StoreRecord::taxState, 2),
       2,
       5,
       {" Please Enter State Sales Tax Is Charged. 2 Characters Maximum. If",
        " No Sales Tax then enter 00 .  Then Press [Enter]."},
       " Please Enter State Where you Charge Sales Tax :"},
      {Flag(&StoreRecord::acceptsCod),
       1,
       8,
       {" If your Business Accepts C.O.D. Orders then enter a Y . If Not then",
        " Enter a N  . One Character Maximum. Then Press [Enter]."},
       " Does your business accept C.O.D. Orders [Y/N] :"},
      {Flag(&StoreRecord::acceptsChecks),
       1,
       8,
       {" If your Business Accepts Checks then enter a Y . If Not then",
        " Enter a N  .  One Character Maximum. Then Press [Enter]."},
       " Does your business accept Checks [Y/N] :"},
      {Flag(&StoreRecord::acceptsMoneyOrders),
       1,
       5,
       {" If your Business Accepts Money Orders then enter a Y . If Not then",
        " Enter a N  .  One Character Maximum. Then Press [Enter]."},
       " Does your business accept Money Orders [Y/N] :"},
      {Flag(&StoreRecord::acceptsCreditCards),
       1,
       8,
       {" If your Business Accepts Credit Cards then enter a Y . If Not then",
        " Enter a N  . One Character Maximum. Then Press [Enter]."},
       " Does your business accept Credit Card Orders [Y/N] :"},
      {Flag(&StoreRecord::draftServices),
       1,
       8,
       {" If your Business Participate in Draft Service then enter a Y .",
        " If not then Enter a N . One Character Maximum. Then Press [Enter]."},
       " Does your business Participate in Draft Services [Y/N] :"},
      {Number(&StoreRecord::codExtra),
       31,
       8,
       {" Enter the Amount Extra You Charge For C.O.D. Orders .", " Then Press [Enter]."},
       " Enter Amount Extra you Charge for C.O.D. Orders :"},
      {Number(&StoreRecord::checkExtra),
       31,
       8,
       {" Enter the Amount Extra You Charge For Check Orders .", " Then Press [Enter]."},
       " Enter Amount Extra you Charge for Check Orders :"},
      {Number(&StoreRecord::creditCardExtra),
       31,
       8,
       {" Enter the Amount Extra You Charge For Credit Card Orders .", " Then Press [Enter]."},
       " Enter Amount Extra you Charge for Credit Card Orders :"},
      {Flag(&StoreRecord::shipsUsPostal),
       1,
       8,
       {" If your Business Ships by U.S. Mail then enter a Y . If not",
        " then Enter a N  .  One Character Maximum. Then Press [Enter]."},
       " Does your business ship by U.S. Mail [Y/N] :"},
      {Number(&StoreRecord::usPostalBase),
       16,
       8,
       {" Please Enter Base Rate for Shipping U.S. Mail . If you do not ",
        " Ship By U.S. Mail then enter a  0 . Then Press [Enter]."},
       " Enter Base Rate for Shipping U.S. Mail :"},
      {Number(&StoreRecord::usPostalPerOunce),
       14,
       5,
       {" Please Enter Per Ounce Rate for Shipping U.S. Mail . If you do not",
        " Ship by U.S. Mail then enter a  0 . Then Press [Enter]."},
       " Enter Per Ounce Rate for Shipping U.S. Mail :"},
      {Flag(&StoreRecord::shipsUpsGround),
       1,
       8,
       {" If your Business Ships by UPS Ground then enter a Y . If not",
        " then Enter a N  .  One Character Maximum. Then Press [Enter]."},
       " Does your business ship by UPS Ground [Y/N] :"},
      {Number(&StoreRecord::upsGroundBase),
       16,
       8,
       {" Please Enter Base Rate for Shipping UPS Ground . If you do not ",
        " Ship By UPS Ground then enter a  0 . Then Press [Enter]."},
       " Enter Base Rate for Shipping UPS Ground Mail :"},
      {Number(&StoreRecord::upsGroundPerOunce),
       14,
       5,
       {" Please Enter Per Ounce Rate for Shipping UPS Ground . If you do not",
        " Ship by UPS Ground then enter a  0 . Then Press [Enter]."},
       " Enter Per Ounce Rate for Shipping UPS Ground Mail:"},
      {Flag(&StoreRecord::shipsUpsOther),
       1,
       8,
       {" If your Business Ships by UPS Other then enter a Y . If not",
        " then Enter a N  .  One Character Maximum. Then Press [Enter]."},
       " Does your business ship by UPS Other [Y/N] :"},
      {Number(&StoreRecord::upsOtherBase),
       16,
       8,
       {"", " Ship By UPS Other then enter a  0 . Then Press [Enter]."},
       " Enter Base Rate for Shipping UPS Other Mail :"},
      {Number(&StoreRecord::upsOtherPerOunce),
       14,
       5,
       {" Please Enter Per Ounce Rate for Shipping UPS Other . If you do not",
        " Ship by UPS Other then enter a  0 . Then Press [Enter]."},
       " Enter Per Ounce Rate for Shipping UPS Other Mail:"},
      {Flag(&StoreRecord::shipsFederalExpress),
       1,
       8,
       {" If your Business Ships by Federal Express then enter a Y . If not",
        " then Enter a N  .  One Character Maximum. Then Press [Enter]."},
       " Does your business ship by Federal Express [Y/N] :"},
      {Number(&StoreRecord::federalExpressBase),
       16,
       8,
       {" Please Enter Base Rate for Federal Express . If you do not ",
        " Ship By Federal Express then enter a  0 . Then Press [Enter]."},
       " Enter Base Rate for Shipping Federal Express Mail :"},
      {Number(&StoreRecord::federalExpressPerOunce),
       14,
       5,
       {" Please Enter Per Ounce Rate for Shipping Fed Express . If you do not",
        " Ship by Federal Express then enter a  0 . Then Press [Enter]."},
       " Enter Per Ounce Rate for Shipping Federal Express Mail:"},
      {Department(0),
       30,
       5,
       {" You Can Divide your store into Departments.  For Example: Food,",
        " Books, Software, etc. 30 Characters Maximum. Then Press ",
        " [Enter].If None Press Enter"},
       " Enter Department # 1 In your Store:"},
  };
  for (int slot = 1; slot < malldata::kDepartmentSlots; ++slot) {
    q.push_back(
        {Department(slot),
         30,
         5,
         {" You Can Divide your store into Departments.  For Example: Food, Books,",
          " Software, etc. 30 Characters Maximum.Then Press [Enter]. If", " None Press Enter"},
         " Enter Department # " + std::to_string(slot + 1) + " In your Store:"});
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
  Window(screen, 2, 1, 11, 79, {0, 1, 1});
  Window(screen, 20, 5, 23, 75, {2, 0, 7});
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
