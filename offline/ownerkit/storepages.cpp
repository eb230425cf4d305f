#include "offline/ownerkit/storepages.h"

#include <array>

#include "malldata/store.h"
#include "offline/ownerkit/questions.h"
#include "offline/ownerkit/storefile.h"
#include "offline/toolkit/answers.h"
#include "offline/toolkit/makewind.h"
#include "platform/numbers.h"
#include "platform/textscreen.h"

namespace ownerkit {

namespace {

using malldata::StoreRecord;

// An item of an edit page: its label, the field it shows and the question that asks it again.
struct PageItem {
  const char* label;
  int step;
  int line = -1;  // the description line an item of step 7 shows
};

using EditPage = std::array<PageItem, 10>;

const std::array<EditPage, 5>& EditPages() {
  static const std::array<EditPage, 5> pages = {{
      {{{"[1] Store Owner(s):", 5},
        {"[2] Store Name:", 1},
        {"[3] Store Type:", 6},
        {"[4] Long Description 1:", 7, 0},
        {"[5] Long Description 2:", 7, 1},
        {"[6] Long Description 3:", 7, 2},
        {"[7] Long Description 4:", 7, 3},
        {"[8] Long Description 5:", 7, 4},
        {"[9] Does your Business Accept Diners Club Ancillary Credit Cards:", 8},
        {"[10] Does your Business Accept Diners Club Credit Cards:", 9}}},
      {{{"[1] Does your business Accept American Express Credit Cards:", 10},
        {"[2] Does your business Accept Carte Blanche Credit Cards:", 11},
        {"[3] Does your business Accept Visa Credit Cards:", 12},
        {"[4] Does your business Accept MasterCard Credit Cards:", 13},
        {"[5] Does your business Accept Discover Credit Cards:", 14},
        {"[6] State Tax Charged (as a percent):", 15},
        {"[7] State Abbreviation Tax is Charged:", 16},
        {"[8] Does your business Accept C.O.D. Orders:", 17},
        {"[9] Does your business Accept Checks:", 18},
        {"[10] Does your business Accept Money Orders:", 19}}},
      {{{"[1] Does your business Accept Credit Cards:", 20},
        {"[2] Does your business Participate in Draft Services:", 21},
        {"[3] Extra your business charges for C.O.D. Orders:", 22},
        {"[4] Extra your business charges for Check Orders:", 23},
        {"[5] Extra your business charges for Credit Card Orders:", 24},
        {"[6] Does your business ship by U.S. Mail:", 25},
        {"[7] Base Rate for U.S. Mail Shipping:", 26},
        {"[8] Per Ounce Rate for U.S. Mail Shipping:", 27},
        {"[9] Does your business ship by U.P.S. Ground:", 28},
        {"[10] Base Rate for U.P.S. Mail Shipping:", 29}}},
      {{{"[1] Per Ounce Rate for U.P.S. Ground Mail:", 30},
        {"[2] Does your business ship by U.P.S. Other Mail:", 31},
        {"[3] Base Rate for U.P.S. Other Mail:", 32},
        {"[4] Per Ounce Rate for U.P.S. Other Mail:", 33},
        {"[5] Does your business ship by Federal Express:", 34},
        {"[6] Base Rate for Federal Express Mail:", 35},
        {"[7] Per Ounce Rate for Federal Express Mail:", 36},
        {"[8] Your Mailing Address:", 2},
        {"[9] Your City/State/Zip:", 3},
        {"[10] Your Business Phone:", 4}}},
      {{{"[1] DepartMent #1: ", 37},
        {"[2] DepartMent #2: ", 38},
        {"[3] DepartMent #3: ", 39},
        {"[4] DepartMent #4: ", 40},
        {"[5] DepartMent #5: ", 41},
        {"[6] DepartMent #6: ", 42},
        {"[7] DepartMent #7: ", 43},
        {"[8] DepartMent #8: ", 44},
        {"[9] DepartMent #9: ", 45},
        {"[10] DepartMent #10: ", 46}}},
  }};
  return pages;
}

std::string ItemValue(const StoreRecord& store, const PageItem& item) {
  if (item.line >= 0) return store.description[static_cast<size_t>(item.line)];
  return FieldText(store, CreateQuestion(item.step).field);
}

void PrintIn(platform::TextScreen& screen, int fg, const std::string& text, bool lineEnd,
             int bg = 0) {
  screen.SetColor(fg, bg);
  screen.Print(text, lineEnd);
}

// Shows one edit page and reads the choice; false when the page is done.
platform::Result<bool> EditPageOnce(Owner& owner, const EditPage& page, bool oneLineItems) {
  platform::TextScreen& screen = owner.screen;
  toolkit::Window(screen, 1, 1, 25, 80, {.fg = 8, .bg = 8});
  screen.Locate(1, 1);
  platform::Result<StoreRecord> store = LoadStore(owner.StoreFile());
  if (!store) return store.failure();
  owner.store = *store;
  for (const PageItem& item : page) {
    PrintIn(screen, 12, item.label, !oneLineItems);
    PrintIn(screen, 9, ItemValue(owner.store, item), true);
  }
  screen.Print("");
  PrintIn(screen, 13,
          "Enter the Number in [BRACKETS] You wish to Edit OR Press [ENTER] to Continue: ", false);
  const std::string choice = toolkit::LineAnswer(screen);
  screen.ClearScreen();
  for (int n = 1; n <= 10; ++n) {
    // Left with Escape: nothing written, the page again as it is in the file.
    if (choice == std::to_string(n) &&
        !AskQuestion(screen, CreateQuestion(page[static_cast<size_t>(n - 1)].step), Asking::kEdit,
                     owner.store)) {
      return true;
    }
  }
  const double value = platform::textValue(choice);
  if (value < 1 || value > 10) return false;
  platform::Status saved = malldata::WriteStoreFile(owner.StoreFile(), owner.store);
  if (!saved) return saved.failure();
  return true;
}

// A list page: its heading, then the lines `show` prints, then the wait for Enter.
template <typename Show>
platform::Status ListPage(Owner& owner, int number, Show show) {
  platform::TextScreen& screen = owner.screen;
  toolkit::Window(screen, 1, 1, 25, 80, {.fg = 4, .bg = 7});
  platform::Result<StoreRecord> store = LoadStore(owner.StoreFile());
  if (!store) return store.failure();
  owner.store = *store;
  screen.Locate(1, 1);
  PrintIn(screen, 7, "Listing Store Information Page " + std::to_string(number), true, 1);
  PrintIn(screen, 7, std::string(80, '-'), true, 1);
  show(owner.store);
  Put(screen, 25, 1, " Press [ENTER] to Continue....", 0, 7);
  AnswerAt(screen, 25, 31, 0, 7);
  return platform::Status::Ok();
}

}  // namespace

platform::Status EditStore(Owner& owner) {
  for (size_t p = 0; p < EditPages().size(); ++p) {
    for (;;) {
      platform::Result<bool> again = EditPageOnce(owner, EditPages()[p], p == 4);
      if (!again) return again.failure();
      if (!*again) break;
    }
  }
  return platform::Status::Ok();
}

platform::Status ListStore(Owner& owner) {
  platform::TextScreen& screen = owner.screen;
  // Label in blue, value in red, on the grey page; `below` puts the value on the next line.
  const auto entry = [&screen](const std::string& label, const std::string& value,
                               bool below = false) {
    PrintIn(screen, 1, label, below, 7);
    PrintIn(screen, 4, value, true, 7);
  };
  const auto flag = [](char f) { return std::string(1, f); };
  const auto rate = [](double value) { return platform::numberText(value) + " "; };
  platform::Status done = ListPage(owner, 1, [&](const StoreRecord& s) {
    entry("Store Name: ", s.storeName, true);
    entry("Proprietor(s) Name(s):", s.ownerNames, true);
    entry("Store Type:", s.storeType, true);
    PrintIn(screen, 1, "Extended Description:", true, 7);
    for (const std::string& line : s.description) PrintIn(screen, 4, line, true, 7);
    entry("Accepts Diner's Ancillary: ", flag(s.acceptsDinersAncillary));
    entry("Accepts Diner's Club: ", flag(s.acceptsDinersClub));
    entry("Accepts American Express: ", flag(s.acceptsAmericanExpress));
    entry("Accepts Carte Blanche ", flag(s.acceptsCarteBlanche));
    entry("Accepts Visa: ", flag(s.acceptsVisa));
    entry("Accepts MasterCard: ", flag(s.acceptsMasterCard));
    entry("Accepts Discover: ", flag(s.acceptsDiscover));
    entry("Amount State Tax Charged: ", rate(s.taxRate));
    entry("State Tax Charged: ", s.taxState);
  });
  if (!done) return done;
  done = ListPage(owner, 2, [&](const StoreRecord& s) {
    entry("Accepts C.O.D. Orders: ", flag(s.acceptsCod));
    entry("Accepts Check Orders: ", flag(s.acceptsChecks));
    entry("Accepts Money Orders: ", flag(s.acceptsMoneyOrders));
    entry("Accepts Credit Card Orders: ", flag(s.acceptsCreditCards));
    entry("Participate in Draft Services: ", flag(s.draftServices));
    entry("C.O.D. Extra Charge: ", platform::numberText(s.codExtra));
    entry("Check Extra Charge: ", platform::numberText(s.checkExtra));
    entry("Credit Cards Extra Charge: ", platform::numberText(s.creditCardExtra));
    entry("Ships by U.S. Mail: ", flag(s.shipsUsPostal));
    entry("Ships by UPS Ground Mail: ", flag(s.shipsUpsGround));
    entry("Ships by UPS Other Mail: ", flag(s.shipsUpsOther));
    entry("Ships by Federal Express Mail: ", flag(s.shipsFederalExpress));
    entry("Base Rate for U.S. Mail: ", rate(s.usPostalBase));
    entry("Base Rate for UPS Ground Mail: ", rate(s.upsGroundBase));
    entry("Base Rate for UPS Other Mail: ", rate(s.upsOtherBase));
    entry("Base Rate for Federal Express Mail: ", rate(s.federalExpressBase));
    entry("Per Ounce Rate for U.S. Mail: ", rate(s.usPostalPerOunce));
    entry("Per Ounce Rate for UPS Ground Mail: ", rate(s.upsGroundPerOunce));
    entry("Per Ounce Rate for UPS Other Mail: ", rate(s.upsOtherPerOunce));
    entry("Per Ounce Rate for Federal Express Mail: ", rate(s.federalExpressPerOunce));
  });
  if (!done) return done;
  return ListPage(owner, 3, [&](const StoreRecord& s) {
    for (int slot = 0; slot < malldata::kDepartmentSlots; ++slot) {
      entry("Department #" + std::to_string(slot + 1) + " ",
            s.departments[static_cast<size_t>(slot)]);
    }
    entry("Your Mailing Address:", s.mailingAddress, true);
    entry("Your City/State/Zip: ", s.cityStateZip);
    entry("Your Business Phone: ", s.phone);
  });
}

}  // namespace ownerkit
