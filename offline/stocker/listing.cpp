#include "offline/stocker/listing.h"

#include <initializer_list>
#include <string>
#include <string_view>

#include "offline/stocker/screens.h"
#include "offline/toolkit/makewind.h"
#include "platform/numbers.h"
#include "platform/text.h"

namespace stocker {

namespace {

using platform::numberText;

constexpr int kLabel = 1;  // blue
constexpr int kValue = 4;  // red
constexpr int kGrey = 7;

const FieldLayout kListing = {
    .labels = {"Product Stock # : ", "Product Department : ", "Product Vendor : ",
               "Product Description:", "Weight : ", "Amount : $",
               "Number in Inventory : ", "Is This a Sales Item : ",
               "Product Sale Price if Sale Item :", "End of Sale if Sale Item :"},
    .labelFg = kLabel,
    .labelBg = kGrey,
    .valueFg = kValue,
    .valueBg = kGrey,
    .monthFirst = false};

std::string ListMenu(platform::TextScreen& screen) {
  BlackScreen(screen);
  screen.SetColor(1, 15);
  toolkit::Window(screen, 10, 10, 19, 70, {.frame = 2, .fg = 0, .bg = 7});
  SayAt(screen, 10, 11, "Please Select Below Search Method in which to List Product: ", 1, 15);
  const char* items[] = {"[1] View Products in REVERSE order", "[2] View Products in FORWARD order",
                         "[3] View INDIVIDUAL Products ", "[4] View Products KEYWORD SEARCH",
                         "[5] Quit to MAIN MENU"};
  for (int i = 0; i < 5; ++i) SayAt(screen, 12 + i, 17, items[i], 1, 15);
  SayAt(screen, 17, 17, " ", 1, 15);
  return Answer(screen);
}

// " [N]ext  [Q]uit : " under a product; true when the owner wants the next one.
bool NextWanted(platform::TextScreen& screen, bool answerOnItsOwnLine) {
  screen.Print("");
  screen.Print(" [N]ext  [Q]uit : ", answerOnItsOwnLine);
  const std::string answer = Answer(screen);
  return answer != "Q" && answer != "q";
}

void Closing(platform::TextScreen& screen, const std::string& end, const std::string& press) {
  screen.Print("");
  screen.Print(end);
  screen.Print(press, false);
  Answer(screen);
}

// The opening lines of a paging mode and the product number typed; 0 when out of range.
int StartNumber(platform::TextScreen& screen, int count, std::initializer_list<std::string> lines,
                const std::string& question, bool answerOnItsOwnLine) {
  screen.ClearScreen();
  for (const std::string& line : lines) screen.Print(line);
  screen.Print("");
  screen.Print(question, answerOnItsOwnLine);
  const int number = RecordNumberOf(Answer(screen));
  return number >= 1 && number <= count ? number : 0;
}

void Show(Session& session, int number) {
  session.product = Take(malldata::ReadProduct(session.ProductFile(), number));
  ShowProduct(session.screen, number, session.product);
}

void Reverse(Session& session, int count) {
  const int start = StartNumber(
      session.screen, count,
      {"Viewing Products in Reverse Order", "Products range from 1 to " + numberText(count)},
      " Input Product Number To Start Reading in REVERSE Order", true);
  if (start == 0) return;
  for (int number = start; number >= 1; --number) {
    Show(session, number);
    if (!NextWanted(session.screen, false)) break;
  }
  Closing(session.screen, "End Of Product Items", "Press Enter to Continue: ");
}

void Forward(Session& session, int count) {
  const int start = StartNumber(
      session.screen, count,
      {"Viewing on Products in Forward Order", "Products range from 1 to " + numberText(count)},
      " Input Product Number To Start Reading in FORWARD Order : ", false);
  if (start == 0) return;
  // Counted again on the way: a file that shrank meanwhile ends the listing, not the program.
  for (int number = start; number <= count; ++number) {
    if (number > Take(malldata::ProductCount(session.ProductFile()))) break;
    Show(session, number);
    if (!NextWanted(session.screen, true)) break;
  }
  Closing(session.screen, "End Of Items", "Press ENTER to Continue : ");
}

void Individual(Session& session, int count) {
  const int number = StartNumber(session.screen, count,
                                 {"Reading / Scanning Individual Products",
                                  "Products range from ^1^ to ^" + numberText(count)},
                                 " Input INDIVIDUAL Product Number To Read : ", false);
  if (number == 0) {
    session.screen.Print(" NO SUCH RECORD ");
    session.screen.Print("Press ENTER to Continue: ", false);
    Answer(session.screen);
    return;
  }
  Show(session, number);
  session.screen.Print("");
  session.screen.Print("Press ENTER to Continue: ", false);
  Answer(session.screen);
}

void Keyword(Session& session) {
  platform::TextScreen& screen = session.screen;
  screen.ClearScreen();
  screen.Print("Reading / Scanning Products by Global Search Word");
  screen.Print("");
  screen.Print("Enter Global SearchWord to Find in Description of Item : ", false);
  const std::string word = platform::UpperCase(Answer(screen));
  if (word == "Q") return;
  // Streamed: memory stays the same whatever the size of the file.
  Check(malldata::EditorKeywordScan(session.ProductFile(), word,
                                    [&](int number, const ProductRecord& product) {
                                      session.product = product;
                                      ShowProduct(screen, number, product);
                                      return NextWanted(screen, false);
                                    }));
  Closing(screen, "End of Products", "Press ENTER to Continue: ");
}

}  // namespace

void ShowProduct(platform::TextScreen& screen, int number, const ProductRecord& p) {
  toolkit::Window(screen, 1, 1, 25, 80, {.fg = kValue, .bg = kGrey});
  screen.SetColor(kLabel, kGrey);
  screen.Locate(2, 2);
  screen.Print(" LISTING PRODUCT FILE | Record # " + numberText(number));
  screen.Print("");
  PrintFields(screen, p, kListing);
}

void ListProducts(Session& session) {
  for (;;) {
    const std::string mode = ListMenu(session.screen);
    if (mode != "1" && mode != "2" && mode != "3" && mode != "4") return;
    const int count = Take(malldata::ProductCount(session.ProductFile()));
    if (mode == "1") Reverse(session, count);
    if (mode == "2") Forward(session, count);
    if (mode == "3") Individual(session, count);
    if (mode == "4") Keyword(session);
  }
}

}  // namespace stocker
