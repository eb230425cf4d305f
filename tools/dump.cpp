/*
 * Turns one mall data file into a JSON value that a person or a script can read. DumpMallFile
 * takes the kind of the file from its name alone and hands the path to the dumper for that kind,
 * which reads it through malldata and renders each record field by field. Text goes through
 * PcTextToUtf8 and floating-point fields through ExactDouble, so that old bytes and odd numbers
 * still fit into JSON. A failed read or parse is returned as the failure in place of a partial
 * dump. The functions share no state, so a dump needs no earlier call.
 */
#include "tools/dump.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "malldata/cart.h"
#include "malldata/fields.h"
#include "malldata/netfiles.h"
#include "malldata/orderform.h"
#include "malldata/product.h"
#include "malldata/registry.h"
#include "malldata/store.h"
#include "platform/cp437.h"
#include "platform/text.h"

namespace tools {

using platform::DosPath;
using platform::Failure;
using platform::Result;

namespace {

// The conversion is needed because JSON text must be UTF-8, while the bytes of a record are CP437.
Json Text(std::string_view bytes) { return PcTextToUtf8(bytes); }
// The flag stays a one-character string and is not reduced to true or false, so an unexpected byte
// in the file remains visible. The explicit length of 1 keeps even a zero byte as a character.
Json Flag(char flag) { return PcTextToUtf8(std::string_view(&flag, 1)); }

// Empty entries are kept, so the position in the list still tells the slot in the record: the
// third text is at index 2.
template <size_t N>
Json Texts(const std::array<std::string, N>& texts) {
  Json list = Json::array();
  for (const std::string& text : texts) list.push_back(Text(text));
  return list;
}

// The JSON library makes an object of a braced list only when each element is a pair that begins
// with a string; otherwise the list becomes an array. The same holds for the other braced values
// here, and a lone pair therefore needs both levels of braces.
Json StoreJson(const malldata::StoreRecord& s) {
  return Json{
      {"storeName", Text(s.storeName)},
      {"ownerNames", Text(s.ownerNames)},
      {"mailingAddress", Text(s.mailingAddress)},
      {"cityStateZip", Text(s.cityStateZip)},
      {"phone", Text(s.phone)},
      {"storeType", Text(s.storeType)},
      {"description", Texts(s.description)},
      {"acceptsDinersAncillary", Flag(s.acceptsDinersAncillary)},
      {"acceptsDinersClub", Flag(s.acceptsDinersClub)},
      {"acceptsAmericanExpress", Flag(s.acceptsAmericanExpress)},
      {"acceptsCarteBlanche", Flag(s.acceptsCarteBlanche)},
      {"acceptsVisa", Flag(s.acceptsVisa)},
      {"acceptsMasterCard", Flag(s.acceptsMasterCard)},
      {"acceptsDiscover", Flag(s.acceptsDiscover)},
      {"taxRate", ExactDouble(s.taxRate)},
      {"taxState", Text(s.taxState)},
      {"acceptsCod", Flag(s.acceptsCod)},
      {"acceptsChecks", Flag(s.acceptsChecks)},
      {"acceptsMoneyOrders", Flag(s.acceptsMoneyOrders)},
      {"acceptsCreditCards", Flag(s.acceptsCreditCards)},
      {"draftServices", Flag(s.draftServices)},
      {"codExtra", ExactDouble(s.codExtra)},
      {"checkExtra", ExactDouble(s.checkExtra)},
      {"creditCardExtra", ExactDouble(s.creditCardExtra)},
      {"shipsUsPostal", Flag(s.shipsUsPostal)},
      {"usPostalBase", ExactDouble(s.usPostalBase)},
      {"usPostalPerOunce", ExactDouble(s.usPostalPerOunce)},
      {"shipsUpsGround", Flag(s.shipsUpsGround)},
      {"upsGroundBase", ExactDouble(s.upsGroundBase)},
      {"upsGroundPerOunce", ExactDouble(s.upsGroundPerOunce)},
      {"shipsUpsOther", Flag(s.shipsUpsOther)},
      {"upsOtherBase", ExactDouble(s.upsOtherBase)},
      {"upsOtherPerOunce", ExactDouble(s.upsOtherPerOunce)},
      {"shipsFederalExpress", Flag(s.shipsFederalExpress)},
      {"federalExpressBase", ExactDouble(s.federalExpressBase)},
      {"federalExpressPerOunce", ExactDouble(s.federalExpressPerOunce)},
      {"departments", Texts(s.departments)},
  };
}

// The number is the position in the file, counted from 1, and is not stored in the record itself.
// The sale limits are given as the raw numbers of the record, not as formatted dates.
Json ProductJson(int number, const malldata::ProductRecord& p) {
  return Json{
      {"number", number},
      {"stockNumber", Text(p.stockNumber)},
      {"department", Text(p.department)},
      {"vendor", Text(p.vendor)},
      {"description", Texts(p.description)},
      {"weightOunces", p.weightOunces},
      {"amount", ExactDouble(p.amount)},
      {"inventory", ExactDouble(p.inventory)},
      {"onSale", Flag(p.onSale)},
      {"salePrice", ExactDouble(p.salePrice)},
      {"saleEnd", ExactDouble(p.saleEnd)},
      {"saleStart", ExactDouble(p.saleStart)},
  };
}

// Deleted lines are listed with a mark instead of being left out, so the numbers keep matching the
// positions in the file.
Json CartLineJson(int number, const malldata::CartLine& line) {
  return Json{
      {"number", number},
      {"deleted", malldata::IsDeleted(line)},
      {"stockNumber", Text(line.stockNumber)},
      {"department", Text(line.department)},
      {"description", Text(line.description)},
      {"amount", ExactDouble(line.amount)},
      {"quantity", line.quantity},
      {"weight", line.weight},
  };
}

// The parts stay text, so an empty part or a leading zero is shown as it was read.
Json AddressJson(const malldata::NodeAddress& a) {
  return Json{{"zone", Text(a.zone)},
              {"net", Text(a.net)},
              {"node", Text(a.node)},
              {"point", Text(a.point)}};
}

// Record k of a file of fixed-size records, the way the readers take it: a last record cut short
// reads with zero bytes for the missing part.
std::string RecordBytes(const std::string& file, int64_t number, size_t size) {
  // Numbers start at 1: with a size of 513, record 3 begins at offset 1026.
  const size_t offset = static_cast<size_t>(number - 1) * size;
  // The offset is compared first because substr throws when it starts beyond the end of the
  // string.
  std::string bytes = offset < file.size() ? file.substr(offset, size) : std::string();
  // In a file of 600 bytes with a size of 513, record 2 has 87 bytes and gets 426 zero bytes, so
  // the parser is handed a full record.
  bytes.resize(size, '\0');
  return bytes;
}

// Record has to be named by the caller, since it appears in no parameter; the other two types are
// deduced. One record that fails to parse fails the whole list.
template <class Record, class Parse, class ToJson>
Result<Json> RecordListJson(const DosPath& path, size_t size, Parse parse, ToJson toJson) {
  Result<std::string> file = platform::ReadWholeFile(path);
  if (!file) return file.failure();
  const int64_t count =
      malldata::RecordCount(static_cast<int64_t>(file->size()), static_cast<int64_t>(size));
  Json records = Json::array();
  for (int64_t number = 1; number <= count; ++number) {
    Result<Record> record = parse(RecordBytes(*file, number, size));
    if (!record) return record.failure();
    records.push_back(toJson(static_cast<int>(number), *record));
  }
  // The length is the byte count of the file before any padding, so a size that is no multiple of
  // the record size can be noticed.
  return Json{{"length", file->size()}, {"records", std::move(records)}};
}

Result<Json> DumpStore(const DosPath& path) {
  Result<malldata::StoreRecord> store = malldata::ReadStoreFile(path);
  if (!store) return store.failure();
  return Json{{"record", StoreJson(*store)}};
}

// The general key "records" is renamed to "products" here; DumpCart does the same with "lines".
Result<Json> DumpProducts(const DosPath& path) {
  Result<Json> list = RecordListJson<malldata::ProductRecord>(path, malldata::kProductRecordSize,
                                                              malldata::ParseProduct, ProductJson);
  if (!list) return list;
  return Json{{"length", (*list)["length"]}, {"products", (*list)["records"]}};
}

Result<Json> DumpCart(const DosPath& path) {
  Result<Json> list = RecordListJson<malldata::CartLine>(path, malldata::kCartLineSize,
                                                         malldata::ParseCartLine, CartLineJson);
  if (!list) return list;
  return Json{{"length", (*list)["length"]}, {"lines", (*list)["records"]}};
}

// The password becomes one asterisk for each character, so six characters give ****** and an empty
// password gives an empty string.
Result<Json> DumpRegistry(const DosPath& path) {
  // Only the password's length is shown, which the scramble key does not change.
  Result<malldata::RegistryRecord> r =
      malldata::ReadRegistryFile(path, malldata::kDefaultScrambleKey);
  if (!r) return r.failure();
  // The manager password is a secret: only its length is shown.
  return Json{{"record",
               {{"zone", Text(r->zone)},
                {"net", Text(r->net)},
                {"node", Text(r->node)},
                {"point", Text(r->point)},
                {"location", Text(r->location)},
                {"storeCode", Text(r->storeCode)},
                {"password", std::string(r->password.size(), '*')},
                {"ownerName", Text(r->ownerName)}}}};
}

Result<Json> DumpStoreOrders(const DosPath& path) {
  Result<std::string> text = platform::ReadWholeFile(path, int64_t{1} << 30);
  if (!text) return text.failure();
  const std::vector<std::string> orders = malldata::SplitOrders(*text);
  Json list = Json::array();
  // Counts the raw bytes of the orders, not the converted text, where a CP437 byte can grow to two
  // or three bytes.
  size_t inOrders = 0;
  for (const std::string& order : orders) {
    list.push_back(Text(order));
    inOrders += order.size();
  }
  Json out = {{"orders", std::move(list)}};
  // The orders run from the first order start line to the end; text before it belongs to no
  // order, but it is in the file, so it is shown too.
  if (inOrders < text->size()) {
    // As the orders fill the end of the file, the rest is at its start: with 500 bytes and orders
    // of 200 and 250, the first 50 are shown. A text without orders appears here whole, and
    // without such bytes the key is absent.
    out["textBeforeFirstOrder"] = Text(text->substr(0, text->size() - inOrders));
  }
  return out;
}

Result<Json> DumpMailConfig(const DosPath& path) {
  Result<malldata::MailConfig> c = malldata::ReadMailConfig(path);
  if (!c) return c.failure();
  return Json{{"record",
               {{"comment", Text(c->comment)},
                {"address", AddressJson(c->address)},
                {"mallDirectory", Text(c->mallDirectory)},
                {"netmailDirectory", Text(c->netmailDirectory)},
                {"inboundDirectory", Text(c->inboundDirectory)}}}};
}

// An empty list gives an empty array, so the key "nodes" is present after every successful read.
Result<Json> DumpNodeList(const DosPath& path) {
  Result<std::vector<malldata::NodeAddress>> nodes = malldata::ReadNodeList(path);
  if (!nodes) return nodes.failure();
  Json list = Json::array();
  for (const malldata::NodeAddress& node : *nodes) list.push_back(AddressJson(node));
  return Json{{"nodes", std::move(list)}};
}

Result<Json> DumpSeenBy(const DosPath& path) {
  Result<malldata::NodeAddress> address = malldata::ReadSeenBy(path);
  if (!address) return address.failure();
  return Json{{"address", AddressJson(*address)}};
}

Result<Json> DumpUpdateLog(const DosPath& path) {
  // Checking first makes a missing log a failure, whatever the reader would make of it, so it
  // cannot pass for a log without codes.
  if (!platform::FileExists(path)) {
    return Failure{platform::failure::kFileNotFound, path.written() + ": file not found"};
  }
  Result<std::vector<std::string>> codes = malldata::ReadUpdateLog(path);
  if (!codes) return codes.failure();
  Json list = Json::array();
  for (const std::string& code : *codes) list.push_back(Text(code));
  return Json{{"storeCodes", std::move(list)}};
}

}  // namespace

// Only the name is looked at, never the contents. The fixed names are compared whole before the
// extensions, so they do not depend on the length check or the extension rules below.
MallFileKind KindOfMallFile(std::string_view fileName) {
  // Both separators count, so shops\SHOP1.STR and shops/SHOP1.STR are judged by SHOP1.STR.
  const size_t slash = fileName.find_last_of("/\\");
  if (slash != std::string_view::npos) fileName.remove_prefix(slash + 1);
  if (platform::SameDosName(fileName, malldata::kMailConfigName)) return MallFileKind::kMailConfig;
  if (platform::SameDosName(fileName, malldata::kNodeListName)) return MallFileKind::kNodeList;
  if (platform::SameDosName(fileName, malldata::kSeenByName)) return MallFileKind::kSeenBy;
  if (platform::SameDosName(fileName, malldata::kUpdateLogName)) return MallFileKind::kUpdateLog;
  // The shortest name accepted is one character and an extension, such as A.STR; a bare .STR is
  // unknown. The check also keeps the subtractions of 4 below from wrapping around.
  if (fileName.size() < 5) return MallFileKind::kUnknown;
  const std::string_view extension = fileName.substr(fileName.size() - 4);
  const std::string_view code = fileName.substr(0, fileName.size() - 4);
  if (platform::SameDosName(extension, ".STR")) return MallFileKind::kStore;
  if (platform::SameDosName(extension, ".DPT")) return MallFileKind::kProducts;
  if (platform::SameDosName(extension, ".INF")) return MallFileKind::kRegistry;
  if (platform::SameDosName(extension, ".ORD")) {
    // Carts and store orders share the extension: 12.ORD is a cart, SHOP1.ORD holds the orders of
    // a store.
    return platform::IsAllDigits(code) ? MallFileKind::kCart : MallFileKind::kStoreOrders;
  }
  return MallFileKind::kUnknown;
}

std::string_view KindName(MallFileKind kind) {
  // There is no default case, so compilers that check switches can point out a kind added without
  // a name.
  switch (kind) {
    case MallFileKind::kStore:
      return "store";
    case MallFileKind::kProducts:
      return "products";
    case MallFileKind::kRegistry:
      return "registry";
    case MallFileKind::kCart:
      return "cart";
    case MallFileKind::kStoreOrders:
      return "storeOrders";
    case MallFileKind::kMailConfig:
      return "mailConfig";
    case MallFileKind::kNodeList:
      return "nodeList";
    case MallFileKind::kSeenBy:
      return "seenBy";
    case MallFileKind::kUpdateLog:
      return "updateLog";
    case MallFileKind::kUnknown:
      break;
  }
  return "unknown";
}

// Each byte gives one character, and bytes below 0x80, control characters included, are copied
// unchanged. Byte 0x82, for example, is U+00E9 and becomes the two bytes C3 A9.
std::string PcTextToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) {
    // Where char is signed, a byte such as 0x82 would be negative and pass the test below as
    // ASCII; the cast prevents that.
    const auto byte = static_cast<uint8_t>(c);
    if (byte < 0x80) {
      out.push_back(c);
    } else {
      platform::AppendUtf8(out, platform::Cp437ToUnicode(byte));
    }
  }
  return out;
}

// JSON has no numbers for NaN and the infinities, so they become strings; finite values are passed
// on without rounding.
Json ExactDouble(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  return value;
}

Result<Json> DumpMallFile(const DosPath& path) {
  const MallFileKind kind = KindOfMallFile(path.written());
  // The body starts as the failure for an unknown name, which stays in place when no case below
  // replaces it.
  Result<Json> body =
      Failure{platform::failure::kBadFileName, path.written() + ": not the name of a mall file"};
  switch (kind) {
    case MallFileKind::kStore:
      body = DumpStore(path);
      break;
    case MallFileKind::kProducts:
      body = DumpProducts(path);
      break;
    case MallFileKind::kRegistry:
      body = DumpRegistry(path);
      break;
    case MallFileKind::kCart:
      body = DumpCart(path);
      break;
    case MallFileKind::kStoreOrders:
      body = DumpStoreOrders(path);
      break;
    case MallFileKind::kMailConfig:
      body = DumpMailConfig(path);
      break;
    case MallFileKind::kNodeList:
      body = DumpNodeList(path);
      break;
    case MallFileKind::kSeenBy:
      body = DumpSeenBy(path);
      break;
    case MallFileKind::kUpdateLog:
      body = DumpUpdateLog(path);
      break;
    case MallFileKind::kUnknown:
      break;
  }
  if (!body) return body;
  Json out = {{"file", PcTextToUtf8(path.Name())}, {"kind", KindName(kind)}};
  // The keys of the body join "file" and "kind" at the top level. A dumper must not use those two
  // names itself, because update would overwrite them.
  out.update(*body);
  return out;
}

}  // namespace tools
