/*
 * Builds a complete demo mall in a directory: three stores with their products and registry files,
 * one sample order, the door's screens, and the configuration, network and login files. The stores
 * are plain data built by one function each; a shared writer turns that data into fixed-width
 * records and files. WriteDemoMall runs the steps in turn, stops at the first failure and leaves
 * whatever was written before it. Old store, product and order files are deleted before they are
 * written again, and the other text files are replaced whole, so a second run does not pile up
 * records. Sale dates are counted from the day passed in, so the same data always shows running
 * and ended sales.
 */
#include "tools/demomall.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

#include "malldata/cart.h"
#include "malldata/checkout.h"
#include "malldata/fields.h"
#include "malldata/netfiles.h"
#include "malldata/numbers.h"
#include "malldata/orderform.h"
#include "malldata/product.h"
#include "malldata/registry.h"
#include "malldata/store.h"
#include "platform/dosfs.h"
#include "platform/text.h"

namespace tools {

using platform::DosPath;
using platform::Failure;
using platform::FitText;
using platform::Result;
using platform::Status;

namespace {

// This BBS and the other BBSes of the demo network: those of the README's network guide.
const malldata::NodeAddress kThisBbs{"1", "374", "14", "0"};
// Home of the tea house store. The address goes into that store's registry file and into the node
// list, so both must come from this constant to agree.
const malldata::NodeAddress kTeaHouseBbs{"1", "374", "16", "0"};
// Appears only in the node list; no demo store has its home here.
const malldata::NodeAddress kThirdBbs{"1", "374", "17", "0"};

// One product as plain text and numbers, before it is fitted to record widths. The stores fill it
// with positional brace lists, so the order of the fields matters; the sale fields come last with
// defaults so that a product never on sale can leave them out.
struct DemoProduct {
  const char* stockNumber;
  const char* department;
  const char* vendor;
  std::array<const char*, 5> description;
  int16_t weightOunces;
  double amount;
  double inventory;
  // Sale: the price and the days from today to the first day off sale (0: never on sale;
  // negative: a sale that has ended).
  double salePrice = 0;
  // With 25 the sale ends 25 days from today and began 5 days ago; with -3 it ended three days ago
  // and began 33 days ago.
  int saleDaysLeft = 0;
};

// All that WriteStore needs for one store. The store code in the login also names the store's
// files, and the login is handed back to the caller of WriteDemoMall.
struct DemoStoreData {
  DemoStore login;
  malldata::StoreRecord store;
  malldata::NodeAddress home;
  std::string location;
  std::string ownerName;
  std::vector<DemoProduct> products;
};

// Fits each line to the length of the string already in the record, which lets stores and products
// share this function. The record must therefore arrive with its lines at full width: a line that
// started out empty would be fitted to width 0.
void SetDescription(std::array<std::string, 5>& lines, const std::array<const char*, 5>& text) {
  for (size_t i = 0; i < lines.size(); ++i) lines[i] = FitText(text[i], lines[i].size());
}

// Fills the department slots from the first one on and leaves the rest as the record had them. The
// list must not hold more names than the record has slots. Products fit their department to the
// same width of 30, so a name spelled alike in both places gives equal fields.
void SetDepartments(malldata::StoreRecord& store, std::initializer_list<const char*> names) {
  size_t slot = 0;
  for (const char* name : names) store.departments[slot++] = FitText(name, 30);
}

// A store at home on this BBS. The sample order is drawn from its product list by position, so
// moving or removing products here changes that order.
DemoStoreData BookNook() {
  DemoStoreData d;
  // The trip through the store manager menu in the demo mall's screen test types this code and
  // password, so a change here must be made there too.
  d.login = {"BOOKNOOK", "READ"};
  d.home = kThisBbs;
  d.location = "Springfield, IL";
  d.ownerName = "Margaret Quill";
  malldata::StoreRecord& s = d.store;
  s.storeName = FitText("The Book Nook", 80);
  s.ownerNames = FitText("Margaret Quill  Tom Quill", 80);
  s.mailingAddress = FitText("12 Elm Street", 80);
  s.cityStateZip = FitText("Springfield, IL 62701", 80);
  s.phone = FitText("(217) 555-0142", 40);
  s.storeType = FitText("Books, new and used", 80);
  SetDescription(s.description, {"A corner bookshop with a reading chair for every guest.",
                                 "New releases, well-loved classics and a shelf of books about",
                                 "computers and bulletin boards. Gift certificates never expire.",
                                 "", "Orders ship within two business days."});
  s.acceptsVisa = 'Y';
  s.acceptsMasterCard = 'Y';
  s.acceptsDiscover = 'y';
  s.acceptsCreditCards = 'Y';
  s.acceptsChecks = 'Y';
  s.acceptsMoneyOrders = 'Y';
  s.acceptsCod = 'N';
  s.draftServices = 'N';
  s.creditCardExtra = 1.5;
  s.taxRate = 6.25;
  s.taxState = "IL";
  s.shipsUsPostal = 'Y';
  s.usPostalBase = 3;
  s.usPostalPerOunce = 0.1;
  s.shipsUpsGround = 'Y';
  s.upsGroundBase = 4.5;
  s.upsGroundPerOunce = 0.08;
  SetDepartments(s, {"Fiction", "Computers", "Children's Books", "Gift Certificates"});
  // The position in this list becomes the record number in the product file, counted from 1. The
  // list covers a running sale (BN-1002), an item with no stock left (BN-2001) and one whose stock
  // is unlimited (BN-9000).
  d.products = {
      {"BN-1001",
       "Fiction",
       "Harbor Press",
       {"The Lighthouse Keeper's Log", "A novel of one long winter on a rocky coast.",
        "Paperback, 320 pages.", "", ""},
       14,
       12.95,
       25},
      {"BN-1002",
       "Fiction",
       "Northwind Books",
       {"Seven Winters in Tamarack", "Three generations of a logging family, told by the",
        "youngest. Hardcover, 410 pages.", "", ""},
       22,
       18.5,
       12,
       13.99,
       25},
      {"BN-2001",
       "Computers",
       "Byteline Publishing",
       {"Modems and the Art of the Handshake", "From RS-232 to V.34: how two modems agree",
        "on anything at all. Sold out; more are on order.", "", ""},
       18,
       29.95,
       0},
      {"BN-2002",
       "Computers",
       "Byteline Publishing",
       {"Running a Bulletin Board System", "Doors, drop files, FidoNet mail and keeping",
        "callers coming back. Includes a glossary.", "", ""},
       20,
       24.95,
       8},
      {"BN-3001",
       "Children's Books",
       "Puddle Jump Press",
       {"Otto the Otter Goes Shopping", "A picture book for ages 3 to 6.", "", "", ""},
       9,
       7.5,
       40},
      {"BN-9000",
       "Gift Certificates",
       "The Book Nook",
       {"Gift certificate worth $25", "Printed on card and mailed to you or to the lucky",
        "reader of your choice.", "", ""},
       1,
       25,
       malldata::kUnlimitedInventory},
  };
  return d;
}

// A second store at home on this BBS, with surcharges for C.O.D. and credit cards and three ways
// of shipping.
DemoStoreData ByteBarn() {
  DemoStoreData d;
  d.login = {"BYTEBARN", "BITS"};
  d.home = kThisBbs;
  d.location = "Columbus, OH";
  d.ownerName = "Lee Park";
  malldata::StoreRecord& s = d.store;
  s.storeName = FitText("Byte Barn Computer Supply", 80);
  s.ownerNames = FitText("Lee Park", 80);
  s.mailingAddress = FitText("400 Commerce Drive, Suite 9", 80);
  s.cityStateZip = FitText("Columbus, OH 43215", 80);
  s.phone = FitText("(614) 555-0199", 40);
  s.storeType = FitText("Mail order: computer hardware and supplies", 80);
  SetDescription(s.description, {"Modems, drives, diskettes and cables for the BBS at home.",
                                 "Every modem is tested on our own four-line board first.", "",
                                 "C.O.D. welcome.", ""});
  s.acceptsVisa = 'Y';
  s.acceptsMasterCard = 'Y';
  s.acceptsAmericanExpress = 'Y';
  s.acceptsCreditCards = 'Y';
  s.acceptsCod = 'Y';
  s.acceptsChecks = 'Y';
  s.acceptsMoneyOrders = 'Y';
  s.draftServices = 'N';
  s.codExtra = 4.5;
  s.checkExtra = 0;
  s.creditCardExtra = 2;
  s.taxRate = 5.75;
  s.taxState = "OH";
  s.shipsUpsGround = 'Y';
  s.upsGroundBase = 5;
  s.upsGroundPerOunce = 0.12;
  s.shipsUpsOther = 'Y';
  s.upsOtherBase = 12.5;
  s.upsOtherPerOunce = 0.2;
  s.shipsFederalExpress = 'Y';
  s.federalExpressBase = 18;
  s.federalExpressPerOunce = 0.25;
  SetDepartments(s, {"Modems", "Storage", "Cables", "Software"});
  // Holds both kinds of sale: BB-M144 has 10 days left, so its sale began 20 days ago, while the
  // sale of BB-C25 ended three days ago and its regular price of 7.95 should apply again.
  d.products = {
      {"BB-M144",
       "Modems",
       "Hayward Data",
       {"14,400 bps external fax modem", "V.32bis, V.42bis, Group 3 fax. Front-panel lights",
        "for every signal.", "", ""},
       32,
       189,
       6,
       159,
       10},
      {"BB-M288",
       "Modems",
       "Hayward Data",
       {"28,800 bps V.34 external modem", "The fastest thing on a phone line. Cable not",
        "included (see BB-C25).", "", ""},
       34,
       299,
       3},
      {"BB-D35",
       "Storage",
       "Magnadisk",
       {"3.5 inch high density diskettes, box of 10", "Formatted, 1.44 MB each.", "", "", ""},
       8,
       9.95,
       120},
      {"BB-HD540",
       "Storage",
       "Cobalt Drives",
       {"540 MB IDE hard drive", "Room for a file area the size of a small town.", "", "", ""},
       28,
       249,
       2},
      {"BB-C25",
       "Cables",
       "Wirewell",
       {"DB-25 serial modem cable, 6 feet", "Shielded, all 25 lines wired.", "", "", ""},
       6,
       7.95,
       60,
       5.95,
       -3},
      {"BB-S100",
       "Software",
       "Tidewater Software",
       {"Offline mail reader, registration", "Read your echomail offline; registration key",
        "sent by return mail.", "", ""},
       1,
       25,
       malldata::kUnlimitedInventory},
  };
  return d;
}

// The one store whose home is another BBS. Its files are written into this mall like the others;
// only the home address in the registry file sets it apart.
DemoStoreData TeaHouse() {
  DemoStoreData d;
  d.login = {"TEAHOUSE", "OOLONG"};
  d.home = kTeaHouseBbs;
  d.location = "Portland, OR";
  d.ownerName = "Imogen Reyes";
  malldata::StoreRecord& s = d.store;
  s.storeName = FitText("Kettle & Cup Tea House", 80);
  s.ownerNames = FitText("Imogen Reyes", 80);
  s.mailingAddress = FitText("88 Alder Lane", 80);
  s.cityStateZip = FitText("Portland, OR 97205", 80);
  s.phone = FitText("(503) 555-0117", 40);
  s.storeType = FitText("Food: loose tea and teaware", 80);
  SetDescription(s.description, {"Loose teas from small gardens, packed fresh each week,",
                                 "and the pots and cups to brew them in.", "",
                                 "Our shop lives on another board of the network; your order",
                                 "travels there by netmail."});
  s.acceptsVisa = 'Y';
  s.acceptsMasterCard = 'Y';
  s.acceptsCreditCards = 'Y';
  s.acceptsChecks = 'Y';
  s.acceptsMoneyOrders = 'Y';
  s.acceptsCod = 'N';
  s.draftServices = 'N';
  s.creditCardExtra = 1;
  s.taxRate = 0;
  s.taxState = "00";
  s.shipsUsPostal = 'Y';
  s.usPostalBase = 2.5;
  s.usPostalPerOunce = 0.05;
  SetDepartments(s, {"Green Tea", "Black Tea", "Teaware"});
  // The sale of KC-G02 has 30 days left, the full length of a demo sale, so it begins on the very
  // day the mall is written.
  d.products = {
      {"KC-G01",
       "Green Tea",
       "Mist Valley Gardens",
       {"Sencha, loose leaf, 4 oz tin", "Grassy and bright; steep one minute.", "", "", ""},
       6,
       8.5,
       30},
      {"KC-G02",
       "Green Tea",
       "Mist Valley Gardens",
       {"Jasmine pearls, 2 oz", "Hand-rolled green tea scented with jasmine blossoms.", "", "", ""},
       4,
       11,
       15,
       8.8,
       30},
      {"KC-B01",
       "Black Tea",
       "Highgrown Estates",
       {"Assam breakfast blend, 8 oz", "Malty and strong enough for milk.", "", "", ""},
       10,
       9.25,
       22},
      {"KC-W01",
       "Teaware",
       "Riverstone Pottery",
       {"Stoneware teapot, 24 oz", "Glazed in river green, with a fine steel strainer.", "", "",
        ""},
       40,
       34,
       4},
  };
  return d;
}

// Turns the plain data into a product record, fitting texts to their field widths. The day is a
// day number as malldata::DayNumber gives it, so adding whole days to it is plain arithmetic.
malldata::ProductRecord MakeProduct(const DemoProduct& p, double today) {
  malldata::ProductRecord r;
  r.stockNumber = FitText(p.stockNumber, 10);
  r.department = FitText(p.department, 30);
  r.vendor = FitText(p.vendor, 30);
  SetDescription(r.description, p.description);
  r.weightOunces = p.weightOunces;
  r.amount = p.amount;
  r.inventory = p.inventory;
  // Zero means no sale at all, so a sale whose first day off is today cannot be expressed. A sale
  // that has ended still gets 'Y'; only its dates tell that it is over.
  r.onSale = p.saleDaysLeft != 0 ? 'Y' : 'N';
  if (p.saleDaysLeft != 0) {
    r.salePrice = p.salePrice;
    r.saleEnd = today + p.saleDaysLeft;
    // Each demo sale runs 30 days, counted back from its end. For BN-1002, with 25 days left, that
    // gives today - 5 to today + 25. The end must be set first.
    r.saleStart = r.saleEnd - 30;
  }
  return r;
}

// Puts the given text before the failure's detail and keeps its code, so callers can still tell
// the kinds of failure apart.
Status Fail(const Failure& failure, std::string_view what) {
  return Failure{failure.code, std::string(what) + ": " + failure.detail};
}

// Writes the store, product and registry files of one store, in that order, and returns the first
// failure. The scramble key is used for the registry file alone.
Status WriteStore(const std::string& dir, const DemoStoreData& d, double today,
                  std::string_view scrambleKey) {
  const std::string& code = d.login.code;
  const DosPath storeFile(dir, malldata::StoreFileName(code));
  const DosPath productFile(dir, malldata::ProductFileName(code));
  // Replace, never extend, what an earlier demo left.
  for (const DosPath& old : {storeFile, productFile}) {
    if (Status s = platform::DeleteFile(old); !s) return s;
  }
  if (Status s = malldata::WriteStoreFile(storeFile, d.store); !s) return s;
  // Record numbers start at 1 and follow the list. Products are written one record at a time, so
  // the deletion above is what keeps the tail of a longer, older file from surviving behind them.
  int number = 1;
  for (const DemoProduct& product : d.products) {
    if (Status s = malldata::WriteProduct(productFile, number++, MakeProduct(product, today)); !s) {
      return s;
    }
  }
  // Positional: the four parts of the home address, then location, store code, password and owner.
  // The code is the same one the file names are built from.
  malldata::RegistryRecord registry{d.home.zone, d.home.net, d.home.node,      d.home.point,
                                    d.location,  code,       d.login.password, d.ownerName};
  return malldata::WriteRegistryFile(DosPath(dir, malldata::RegistryFileName(code)), registry,
                                     scrambleKey);
}

// One order a caller placed with the store, paid by check, as the door appends it.
Status WriteSampleOrder(const std::string& dir, const DemoStoreData& d,
                        const platform::DateTime& now) {
  std::vector<malldata::NumberedCartLine> lines;
  // Positions count from 1, hence the index - 1 below: {5, 2} takes two of products[4], which is
  // BN-3001 in the Book Nook. The store passed in must have at least five products.
  const std::pair<int, int16_t> picks[] = {{1, 1}, {5, 2}};  // product index, quantity
  int lineNumber = 1;
  for (const auto& [index, quantity] : picks) {
    const DemoProduct& p = d.products[index - 1];
    malldata::CartLine line;
    line.stockNumber = FitText(p.stockNumber, 10);
    line.department = FitText(p.department, 30);
    line.description = FitText(p.description[0], 80);
    // The amount covers the whole line, not one piece: two of BN-3001 at 7.50 give 15.00. The
    // regular price is used, so a picked product on sale would still be entered at its full price.
    line.amount = p.amount * quantity;
    line.quantity = quantity;
    // The multiplication is done in int and cut back to 16 bits, so weight times quantity must
    // stay within 32767 ounces; here it is 14 and 18.
    line.weight = static_cast<int16_t>(p.weightOunces * quantity);
    lines.push_back({lineNumber++, line});
  }
  malldata::CheckoutOrder order;
  order.shipToName = order.billToName = "Rosa Delgado";
  order.shipToStreet = order.billToStreet = "5 Orchard Road";
  order.shipToCityStateZip = order.billToCityStateZip = "Decatur, IL 62521";
  order.shipToPhone = order.billToPhone = "(217) 555-0188";
  order.shippingMethod = 1;
  order.paymentMethod = 9;
  // The totals must be in the order before the form is written from it. Computing them before the
  // deletion below also means that a failure here leaves an earlier order file untouched.
  if (Status s = malldata::ComputeTotals(d.store, lines, true, order); !s) return s;
  const DosPath orderFile(dir, malldata::StoreOrderFileName(d.login.code));
  // The form is appended to the file, so without this each run would add one more copy of the
  // sample order.
  if (Status s = platform::DeleteFile(orderFile); !s) return s;
  return malldata::appendOrderForm(orderFile, order, d.store, lines, now);
}

// Copies every file matching one of the four patterns under its own name, replacing a file of that
// name in the mall. The first file that cannot be read or written ends the copying, with the
// earlier ones already in place.
Status CopyDemoFiles(const std::string& dir, const std::string& demoFiles) {
  int copied = 0;
  for (std::string_view pattern : {"*.ANS", "*.ASC", "*.HLP", "*.BAT"}) {
    Result<std::vector<std::string>> names = platform::ListFiles(DosPath(demoFiles), pattern);
    if (!names) return Fail(names.failure(), "demo screens in " + demoFiles);
    for (const std::string& name : *names) {
      Result<std::string> bytes = platform::ReadWholeFile(DosPath(demoFiles, name));
      if (!bytes) return bytes.failure();
      if (Status s = platform::ReplaceFileAtomically(DosPath(dir, name), *bytes); !s) return s;
      ++copied;
    }
  }
  // One pattern without matches is fine, but none for all four points to the wrong folder. Without
  // this check the mall would be reported as written though it had no screens.
  if (copied == 0) {
    return Failure{platform::failure::kFileNotFound,
                   "no screens or transfer scripts in " + demoFiles};
  }
  return Status::Ok();
}

// Replaces the whole file, so lines of an earlier and longer one cannot remain.
Status WriteLines(const std::string& dir, std::string_view name,
                  const std::vector<std::string>& lines) {
  return platform::ReplaceFileAtomically(DosPath(dir, name), malldata::JoinLines(lines));
}

// A MAIL.CFG value: a comma ends a value unless the value is quoted, and a quoted value ends at
// the next double quote, so a value holding both cannot be written.
Result<std::string> MailConfigValue(const std::string& value) {
  // Most paths pass through here unchanged, and a double quote in the middle of one does no harm.
  // A leading quote or space, a comma or a line break needs more care and goes on below.
  if (value.find_first_of(",\r\n") == std::string::npos && !value.starts_with('"') &&
      !value.starts_with(' ')) {
    return value;
  }
  // Quoting rescues a comma or a leading space: /bbs/a,b becomes "/bbs/a,b" with its quotes. A
  // value that also holds a double quote would end early, and a line break would split the line,
  // so both are refused.
  if (value.find_first_of("\"\r\n") != std::string::npos) {
    return Failure{platform::failure::kBadFileName,
                   "\"" + value + "\" cannot be written as a MAIL.CFG value"};
  }
  return "\"" + value + "\"";
}

// Creates the netmail and inbound folders, then writes the mail configuration and the node list.
// The folders are made before the paths are checked as configuration values, so they remain when a
// path is refused.
Status WriteNetworkFiles(const std::string& dir) {
  std::error_code error;
  // The configuration holds absolute paths, so they mean the same from any working directory. The
  // error is read only after the whole expression, as the calls after absolute() merely work on
  // the path text.
  const std::string mall = std::filesystem::absolute(dir, error).lexically_normal().string();
  if (error) return Failure{platform::failure::kPathNotFound, dir + ": " + error.message()};
  // Normalizing keeps a trailing slash, so /bbs/mall/ is cut to /bbs/mall before the folder names
  // are added. The size test keeps the root directory from becoming an empty string.
  const std::string trimmed =
      mall.size() > 1 && mall.ends_with('/') ? mall.substr(0, mall.size() - 1) : mall;
  const std::string netmail = trimmed + "/netmail";
  const std::string inbound = trimmed + "/inbound";
  for (const std::string& folder : {netmail, inbound}) {
    std::filesystem::create_directories(folder, error);
    if (error) return Failure{platform::failure::kPathNotFound, folder + ": " + error.message()};
  }
  // The values are told apart by their place: a title line, zone, net, node and point, then the
  // mall, netmail and inbound paths added by the loop below. Keep this order.
  std::vector<std::string> config = {"Storevia demo mall: the network settings of postrel",
                                     kThisBbs.zone, kThisBbs.net, kThisBbs.node, kThisBbs.point};
  for (const std::string& path : {trimmed, netmail, inbound}) {
    Result<std::string> value = MailConfigValue(path);
    if (!value) return value.failure();
    config.push_back(*value);
  }
  if (Status s = WriteLines(dir, malldata::kMailConfigName, config); !s) return s;
  // The node list names the other BBSes of the network, four lines each.
  const std::string nodeList = malldata::SeenByText(kTeaHouseBbs) + malldata::SeenByText(kThirdBbs);
  // Written directly, not through WriteLines, because the text already holds its own line ends.
  // This BBS is not in the list.
  return platform::ReplaceFileAtomically(DosPath(dir, malldata::kNodeListName), nodeList);
}

// The door configuration a BBS would name on the command line (a local session reads none).
Status WriteDoorConfig(const std::string& dir) {
  // The drop file path is a fixed example and does not depend on the mall's directory.
  return WriteLines(dir, "SHOPDOOR.CFG",
                    {"/bbs/node1/DOOR.SYS", "Storevia Demo BBS", "Pat", "Sysop"});
}

// The store manager logins, for a new user to read before the door's screen covers the terminal.
Status WriteLogins(const std::string& dir, const std::vector<DemoStore>& stores) {
  // Lists the same logins WriteDemoMall returns, in the same order, one line for each store under
  // the heading.
  std::vector<std::string> lines{"Store manager logins of the demo mall (main menu S):"};
  for (const DemoStore& store : stores)
    lines.push_back("  store code " + store.code + ", password " + store.password);
  return WriteLines(dir, kLoginsFileName, lines);
}

}  // namespace

// Creates the directory if needed and returns the logins in the order the stores are written. On
// failure no logins are returned, and the files written so far stay in the directory.
Result<std::vector<DemoStore>> WriteDemoMall(const std::string& directory,
                                             const std::string& demoFiles,
                                             const platform::DateTime& now,
                                             std::string_view scrambleKey) {
  std::error_code error;
  std::filesystem::create_directories(directory, error);
  if (error) return Failure{platform::failure::kPathNotFound, directory + ": " + error.message()};
  // Taken once, so that the sales of all stores are dated from the same day.
  const double today = malldata::DayNumber(now);
  std::vector<DemoStore> stores;
  // The Book Nook must stay first: the sample order below is placed with all[0] and relies on that
  // store's product list.
  const DemoStoreData all[] = {BookNook(), ByteBarn(), TeaHouse()};
  for (const DemoStoreData& store : all) {
    if (Status s = WriteStore(directory, store, today, scrambleKey); !s) return s.failure();
    stores.push_back(store.login);
  }
  if (Status s = WriteSampleOrder(directory, all[0], now); !s) return s.failure();
  if (Status s = CopyDemoFiles(directory, demoFiles); !s) return s.failure();
  if (Status s = WriteDoorConfig(directory); !s) return s.failure();
  if (Status s = WriteNetworkFiles(directory); !s) return s.failure();
  if (Status s = WriteLogins(directory, stores); !s) return s.failure();
  return stores;
}

}  // namespace tools
