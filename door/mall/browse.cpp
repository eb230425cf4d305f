#include "door/mall/browse.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "door/mall/cart.h"
#include "door/mall/sayline.h"
#include "door/portico/display.h"
#include "door/portico/failurepositions.h"
#include "door/portico/readinput.h"
#include "door/portico/screenfiles.h"
#include "door/portico/sessionstate.h"
#include "malldata/fields.h"
#include "malldata/numbers.h"
#include "platform/clock.h"
#include "platform/numbers.h"
#include "platform/pccolours.h"
#include "platform/status.h"
#include "platform/text.h"

namespace mall {

namespace colour = platform::colour;

namespace {

constexpr int kWindowRecords = 128;
constexpr int64_t kRecordSize = static_cast<int64_t>(malldata::kProductRecordSize);
// What a product past the end of a file cut shorter meanwhile reads as.
const std::string kMissingRecord(malldata::kProductRecordSize, '\0');

// A field of the product screen; its text may come from the product or store file.
void Field(portico::Session& session, std::string_view text, int row, int col,
           int fg = colour::kRed) {
  portico::PutText(session, malldata::TerminalSafe(text),
                   {.fg = fg, .bg = colour::kLightGrey, .row = row, .col = col, .markup = true});
}

// The product key after the product screen: "O" orders the product shown. False after "Q".
bool ProductKey(portico::Session& session, MallSession& visit, int number,
                const malldata::ProductRecord& product) {
  AskField(session, 1);
  std::string answer = platform::UpperCase(session.state.lastInput);
  if (answer == "Q") return false;
  if (answer == "O") OrderProduct(session, visit, number, product);
  return true;
}

// A typed product number rounded to the nearest whole number (halves to the even one), or
// nothing when it is outside 1 to count. Rounded in 32 bits: a product file may hold more than
// 32767 products, and a number too large even for that is outside the range.
std::optional<int> ProductNumber(std::string_view answer, int count) {
  auto rounded = platform::roundHalfEven32(platform::textValue(answer));
  if (!rounded.ok() || *rounded < 1 || *rounded > count) return std::nullopt;
  return *rounded;
}

void NoSuchRecord(portico::Session& session) {
  SayLine(session, " NO SUCH RECORD ", colour::kLightRed);
}

void BrowseDepartment(portico::Session& session, MallSession& visit, bool forward) {
  const std::string_view order = forward ? "FORWARD" : "REVERSE";
  const std::string department =
      malldata::TerminalSafe(platform::TrimRight(visit.currentDepartment));
  portico::ClearScreen(session, 0);
  SayLine(
      session,
      " Viewing Products in ^" + department + "^ Department In ^" + std::string(order) + "^ Order",
      colour::kWhite);

  ProductReader reader(session, MallFile(session, visit.productFileName));
  const int n = reader.count();
  const malldata::DepartmentMatch inCurrentDepartment(visit.currentDepartment);
  const int inDepartment = reader.CountInDepartment(inCurrentDepartment);

  portico::NewLines(session, 2);
  SayLine(session,
          " There are currently ^" + platform::numberText(inDepartment) +
              "^ Products in Department " + malldata::TerminalSafe(visit.currentDepartment),
          colour::kCyan);
  portico::NewLines(session, 2);
  SayLine(session,
          " Total Products in ^" +
              malldata::TerminalSafe(platform::TrimRight(visit.currentStoreName)) +
              "^ Range from  ^1^ to ^" + platform::numberText(n) + "^",
          colour::kCyan);
  portico::NewLines(session, 1);
  SayLine(session,
          " Input Product Number from ^1^ to ^" + platform::numberText(n) +
              "^ To Start Viewing in ^" + std::string(order) + "^ Order : ",
          colour::kLightCyan, LineEnd::kStay);
  AskField(session, 10);
  std::optional<int> start = ProductNumber(session.state.lastInput, n);
  if (!start) {
    NoSuchRecord(session);
    return;
  }

  // Products of other departments show only a cleared screen; one clear stands for a whole run
  // of them.
  bool screenClear = false;
  const int step = forward ? 1 : -1;
  for (int i = *start; forward ? i <= n : i >= 1; i += step) {
    if (!screenClear) {
      portico::ClearScreen(session, 0);
      screenClear = true;
    }
    if (!reader.InDepartment(i, inCurrentDepartment)) continue;
    malldata::ProductRecord product = reader.Read(i);
    ShowProductScreen(session, visit, product);
    screenClear = false;
    bool goOn = ProductKey(session, visit, i, product);
    reader.Forget();
    if (!goOn) break;
  }
  portico::ClearScreen(session, 0);
  SayLine(session, forward ? "End Of Products" : "End Of Products Items", colour::kLightRed);
  portico::PressEnter(session);
}

}  // namespace

ProductReader::ProductReader(portico::Session& session, const platform::DosPath& path)
    : session_(session) {
  auto file = platform::OpenExisting(path, platform::Access::kRead);
  if (!file.ok()) {
    if (file.failure().code == platform::failure::kFileNotFound) return;  // no products
    FailAt(session, file.failure(), position::kProductRead);
  }
  file_ = std::move(*file);
  int64_t length = OrFatal(session, platform::FileLength(file_), position::kProductRead);
  count_ = static_cast<int>(malldata::RecordCount(length, kRecordSize));
}

std::string_view ProductReader::Record(int number) {
  const int cachedRecords = static_cast<int>((cache_.size() + kRecordSize - 1) / kRecordSize);
  if (cache_.empty() || number < firstCached_ || number >= firstCached_ + cachedRecords) {
    // Going backwards the window ends at `number`, otherwise it starts there.
    int first = number;
    if (!cache_.empty() && number < firstCached_) first = std::max(1, number - kWindowRecords + 1);
    cache_ = OrFatal(session_,
                     platform::ReadAt(file_, (first - 1) * kRecordSize,
                                      static_cast<size_t>(kWindowRecords * kRecordSize)),
                     position::kProductRead);
    firstCached_ = first;
    // A last record cut short reads with zero bytes for the rest.
    cache_.resize((cache_.size() + kRecordSize - 1) / kRecordSize * kRecordSize, '\0');
  }
  const size_t offset = static_cast<size_t>(number - firstCached_) * malldata::kProductRecordSize;
  if (offset >= cache_.size()) return kMissingRecord;  // the file was cut shorter meanwhile
  return std::string_view(cache_).substr(offset, malldata::kProductRecordSize);
}

malldata::ProductRecord ProductReader::Read(int number) {
  return OrFatal(session_, malldata::ParseProduct(Record(number)), position::kProductRead);
}

bool ProductReader::InDepartment(int number, const malldata::DepartmentMatch& department) {
  return department.Holds(Record(number));
}

int ProductReader::CountInDepartment(const malldata::DepartmentMatch& department) {
  if (count_ == 0) return 0;
  return OrFatal(session_, malldata::CountDepartmentProducts(file_, count_, department),
                 position::kProductRead);
}

void ShowProductScreen(portico::Session& session, const MallSession& visit,
                       const malldata::ProductRecord& product) {
  if (session.state.ansiOn)
    portico::ShowAnsiFile(session, "order.ans");
  else
    portico::ShowTextFile(session, "order.asc", 0, 0);
  const double today = malldata::DayNumber(session.clock().Now());
  const bool onSale = malldata::IsOnSale(product, today);
  Field(session, "", 21, 11);
  Field(session, std::string_view(visit.currentDepartment).substr(0, 30), 22, 14);
  Field(session, std::string_view(visit.currentStoreName).substr(0, 28), 22, 52);
  Field(session, product.stockNumber, 3, 10);
  Field(session, product.vendor, 3, 34);
  for (int line = 0; line < 5; ++line) Field(session, product.description[line], 11 + line, 1);
  Field(session, platform::numberText(product.weightOunces), 7, 34);
  if (onSale) Field(session, "SALE!", 7, 2, colour::kLightRed);
  Field(session, platform::numberText(malldata::PriceInEffect(product, today)), 7, 11);
  Field(session, platform::numberText(product.inventory), 7, 64);
  Field(session, platform::numberText(visit.runningTotal), 19, 55);
  portico::PutText(session, "", {.fg = 0, .row = 21, .col = 2});
}

void BrowseForward(portico::Session& session, MallSession& visit) {
  BrowseDepartment(session, visit, true);
}

void BrowseReverse(portico::Session& session, MallSession& visit) {
  BrowseDepartment(session, visit, false);
}

void ShowOneProduct(portico::Session& session, MallSession& visit) {
  portico::ClearScreen(session, 0);
  portico::PutText(
      session, "Reading / Scanning Individual Products",
      {.fg = colour::kLightCyan, .bg = colour::kBlue, .row = 1, .centre = true, .markup = true});
  ProductReader reader(session, MallFile(session, visit.productFileName));
  const int n = reader.count();
  portico::PutText(session, "Products range from ^1^ to ^" + platform::numberText(n) + "^",
                   {.fg = colour::kCyan, .row = 12, .col = 2, .markup = true});
  portico::NewLines(session, 1);
  SayLine(session, " Input ^INDIVIDUAL^ Product Number To Read : ", colour::kLightCyan,
          LineEnd::kStay);
  AskField(session, 10);
  std::optional<int> number = ProductNumber(session.state.lastInput, n);
  if (!number) {
    NoSuchRecord(session);
    return;
  }
  portico::ClearScreen(session, 0);
  malldata::ProductRecord product = reader.Read(*number);
  ShowProductScreen(session, visit, product);
  ProductKey(session, visit, *number, product);
  portico::ClearScreen(session, 0);
  portico::PressEnter(session);
}

void KeywordSearch(portico::Session& session, MallSession& visit) {
  portico::ClearScreen(session, 0);
  portico::PutText(session, "Reading / Scanning Products by Global Search Word",
                   {.fg = colour::kLightRed,
                    .bg = colour::kBlue,
                    .row = 1,
                    .lineFeed = true,
                    .centre = true,
                    .markup = true});
  SayLine(session, "Enter Global SearchWord to Find in Description of Product : ", colour::kWhite,
          LineEnd::kStay);
  AskField(session, 80);
  const std::string word = platform::UpperCase(session.state.lastInput);
  if (word == "Q") return;
  OrFatal(session,
          malldata::KeywordScan(MallFile(session, visit.productFileName), word,
                                [&](int number, const malldata::ProductRecord& product) {
                                  ShowProductScreen(session, visit, product);
                                  return ProductKey(session, visit, number, product);
                                }),
          position::kProductRead);
  portico::ClearScreen(session, 0);
  portico::PressEnter(session);
}

}  // namespace mall
