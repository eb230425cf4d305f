/*
 * Takes a caller from a chosen store to its front screen and then round the order menu until the
 * visit ends. NewVisit derives the file names, ShowStoreFront reads and checks the store's files
 * and fills in the rest of the MallSession, and OrderMenu hands that same object to the browse,
 * cart and checkout calls. The front has to succeed before the menu runs, because the menu's
 * header shows the store name and department that the front sets. The menu loop ends on item 9 or
 * on a checkout that returns true.
 */
#include "door/mall/storefront.h"

#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "door/mall/browse.h"
#include "door/mall/cart.h"
#include "door/mall/cartkeeping.h"
#include "door/mall/checkout.h"
#include "door/mall/departments.h"
#include "door/mall/logo.h"
#include "door/mall/menubar.h"
#include "door/mall/sayline.h"
#include "door/portico/boxit.h"
#include "door/portico/callerrecord.h"
#include "door/portico/display.h"
#include "door/portico/failurepositions.h"
#include "door/portico/readinput.h"
#include "malldata/fields.h"
#include "malldata/product.h"
#include "malldata/registry.h"
#include "malldata/store.h"
#include "platform/pccolours.h"
#include "platform/status.h"
#include "platform/text.h"

namespace mall {

namespace colour = platform::colour;

namespace {

// The entries stand in the order of the case labels in OrderMenu: the third, hot key 3, runs as
// case 3. Moving an entry means moving its case too.
constexpr std::array<MenuItem, 9> kOrderMenu{{
    {.hotKey = '1', .text = "^1^} Browse/Shop FORWARD Order}"},
    {.hotKey = '2', .text = "^2^} Browse/Shop REVERSE Order}"},
    {.hotKey = '3', .text = "^3^} Browse/Shop INDIVIDUAL Product}"},
    {.hotKey = '4', .text = "^4^} Browse/Shop KEYWORD SEARCH}"},
    {.hotKey = '5', .text = "^5^} Change Departments in Store}"},
    {.hotKey = '6', .text = "^6^} Edit/View Your Order}"},
    {.hotKey = '7', .text = "^7^} Process/Send Your Order}"},
    {.hotKey = '8', .text = "^8^} Cancel Your Order}"},
    {.hotKey = '9', .text = "^9^} Quit to Main Menu}"},
}};

void DrawOrderMenu(portico::Session& session, const MallSession& visit, int storeCount) {
  portico::ClearScreen(session, 0);
  SayLine(session, "}Current Store: }" + malldata::TerminalSafe(visit.currentStoreName),
          colour::kLightBlue);
  SayLine(session, "}Current Department: }" + malldata::TerminalSafe(visit.currentDepartment),
          colour::kLightBlue);
  portico::DrawBox(session, {.top = 6, .left = 35, .bottom = 19, .right = 70},
                   {.frame = portico::BoxFrame::kDouble,
                    .frameFg = colour::kCyan,
                    .fillFg = colour::kDarkGrey,
                    .fillChar = 176,
                    .title = "Order Menu",
                    .titleFg = colour::kLightRed,
                    .titleBg = colour::kRed});
  // Drawn after the menu box because both cover rows 18 and 19 between columns 35 and 60, and the
  // later box is the one that shows there.
  portico::DrawBox(
      session, {.top = 18, .left = 30, .bottom = 22, .right = 60},
      {.frame = portico::BoxFrame::kSingle, .frameFg = colour::kCyan, .fillFg = colour::kDarkGrey});
  DrawMenuHints(session, storeCount);
  DrawLogo(session, colour::kLightGreen);
}

// The store front. False when the store file has gone since the scan or the store is damaged.
bool ShowStoreFront(portico::Session& session, MallSession& visit) {
  portico::ClearScreen(session, 0);
  auto store = malldata::ReadStoreFile(MallFile(session, visit.storeFileName));
  // The registry file is read before anything is shown, so a damaged store shows one message.
  const platform::Result<std::string> location =
      store.ok() ? malldata::ReadStoreLocation(MallFile(session, visit.registryFileName))
                 : platform::Result<std::string>(store.failure());
  // A store file that has vanished is an ordinary event, met with a message and no log line. Other
  // read failures go on to the damaged store branch below.
  if (!store.ok() && store.failure().code == platform::failure::kFileNotFound) {
    SayLine(session, "Sorry, this store has closed its doors since you looked.", colour::kLightRed);
    portico::PressEnter(session);
    return false;
  }
  // A product file that is there but cannot be read is a damaged store too, told before the
  // caller is inside rather than ending the session at the first product list.
  const platform::Status products =
      location.ok() ? malldata::CheckProductFileReadable(MallFile(session, visit.productFileName))
                    : platform::Status(location.failure());
  // One test covers three reads: a failed store read is carried into location and from there into
  // products, so the first failure is the one reported.
  if (!products.ok()) {
    PassOverDamagedStore(session, visit.storeFileName, products.failure(), position::kStoreFront);
    portico::PressEnter(session);
    return false;
  }
  // From here on both *store and *location hold a value: products can be ok only if location was,
  // and location only if store was.
  visit.store = std::move(*store);
  const malldata::StoreRecord& s = visit.store;
  using malldata::TerminalSafe;
  SayLine(session, TerminalSafe(platform::TrimRight(s.ownerNames)) + " Welcomes you to....",
          colour::kLightBlue);
  // Trimmed before centring, since trailing blanks would count towards the width. "Toy Barn" goes
  // out as TOY BARN from column 36, that is (80 - 8) / 2.
  portico::PutText(
      session, TerminalSafe(platform::TrimRight(s.storeName)),
      {.fg = colour::kLightCyan, .lineFeed = true, .centre = true, .caseMode = 1, .markup = true});
  SayLine(session, "Here's a Little About Our Business :", colour::kCyan);
  for (const std::string& line : s.description)
    SayLine(session, TerminalSafe(line), colour::kWhite);
  SayLine(session, std::string(80, '\xC4'), colour::kDarkGrey);
  SayLine(session, "We are Located in Beautiful " + TerminalSafe(*location), colour::kLightMagenta);
  SayLine(session, "If you Need to Contact us our Phone # is : " + TerminalSafe(s.phone),
          colour::kLightMagenta);
  // A visit starts in the store's first department slot; ChangeDepartment can move it later.
  visit.currentDepartment = s.departments[0];
  visit.currentStoreName = s.storeName;
  portico::PressEnter(session);
  return true;
}

}  // namespace

// The cart file is named after the caller's node and the other four after the store code, so a
// cart left on a node is met again in whichever store is entered next.
MallSession NewVisit(const portico::Session& session, const StoreTable& table, int entry) {
  MallSession visit;
  visit.storeCode = malldata::StoreCodeOfFileName(table.entry(entry));
  visit.registryFileName = malldata::RegistryFileName(visit.storeCode);
  visit.storeFileName = malldata::StoreFileName(visit.storeCode);
  visit.productFileName = malldata::ProductFileName(visit.storeCode);
  visit.cartFileName = malldata::CartFileName(session.caller.nodeNumber);
  visit.storeOrderFileName = malldata::StoreOrderFileName(visit.storeCode);
  return visit;
}

void EnterStore(portico::Session& session, const StoreTable& table, int entry, int storeCount) {
  MallSession visit = NewVisit(session, table, entry);
  // A refused front has already told the caller and waited for Enter, so nothing is added here.
  if (!ShowStoreFront(session, visit)) return;
  visit.runningTotal = 0;
  OrderMenu(session, visit, storeCount);
}

void OrderMenu(portico::Session& session, MallSession& visit, int storeCount) {
  for (;;) {
    visit.orderMenuItem = 1;
    DrawOrderMenu(session, visit, storeCount);
    switch (ChooseMenuItem(session, kOrderMenu, 9)) {
      case 1:
        BrowseForward(session, visit);
        break;
      case 2:
        BrowseReverse(session, visit);
        break;
      case 3:
        ShowOneProduct(session, visit);
        break;
      case 4:
        KeywordSearch(session, visit);
        break;
      case 5:
        ChangeDepartment(session, visit);
        break;
      case 6:
        ViewCart(session, visit);
        break;
      case 7:
        // The && keeps Checkout from running on a cart that CartFitsStore turned down. When either
        // returns false the loop draws the menu again.
        if (CartFitsStore(session, visit, false) && Checkout(session, visit)) return;
        break;
      case 8:
        CancelCart(session, visit);
        break;
      case 9:
        // The cart goes without a question; what earlier calls left gives its stock back. A cart
        // whose earlier order is still being sent stays as it is.
        (void)DiscardCart(session);
        // Leaves whatever DiscardCart returned, so a cart that has to stay does not hold the
        // caller in the store.
        return;
    }
  }
}

}  // namespace mall
