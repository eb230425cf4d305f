#include "malldata/store.h"

#include <cstdint>
#include <optional>

#include "platform/text.h"

namespace malldata {

namespace {

// Store files are a record long; anything much larger is not one of ours to copy round.
constexpr int64_t kStoreFileLimit = 16 * 1024 * 1024;

// Every field of the record at its offset, in record order; the doubles sit at odd offsets.
template <class Store, class Io>
void StoreFields(Store& s, Io& io) {
  io.Text(0, 80, s.storeName);
  io.Text(80, 80, s.ownerNames);
  io.Text(160, 80, s.mailingAddress);
  io.Text(240, 80, s.cityStateZip);
  io.Text(320, 40, s.phone);
  io.Text(360, 80, s.storeType);
  for (size_t i = 0; i < 5; ++i) io.Text(440 + 80 * i, 80, s.description[i]);
  io.Flag(840, s.acceptsDinersAncillary);
  io.Flag(841, s.acceptsDinersClub);
  io.Flag(842, s.acceptsAmericanExpress);
  io.Flag(843, s.acceptsCarteBlanche);
  io.Flag(844, s.acceptsVisa);
  io.Flag(845, s.acceptsMasterCard);
  io.Flag(846, s.acceptsDiscover);
  io.Double(847, s.taxRate);
  io.Text(855, 2, s.taxState);
  io.Flag(857, s.acceptsCod);
  io.Flag(858, s.acceptsChecks);
  io.Flag(859, s.acceptsMoneyOrders);
  io.Flag(860, s.acceptsCreditCards);
  io.Flag(861, s.draftServices);
  io.Double(862, s.codExtra);
  io.Double(870, s.checkExtra);
  io.Double(878, s.creditCardExtra);
  // The four shipping methods, 17 bytes each: flag, base rate, rate per ounce.
  io.Flag(886, s.shipsUsPostal);
  io.Double(887, s.usPostalBase);
  io.Double(895, s.usPostalPerOunce);
  io.Flag(903, s.shipsUpsGround);
  io.Double(904, s.upsGroundBase);
  io.Double(912, s.upsGroundPerOunce);
  io.Flag(920, s.shipsUpsOther);
  io.Double(921, s.upsOtherBase);
  io.Double(929, s.upsOtherPerOunce);
  io.Flag(937, s.shipsFederalExpress);
  io.Double(938, s.federalExpressBase);
  io.Double(946, s.federalExpressPerOunce);
  for (size_t i = 0; i < kDepartmentSlots; ++i) io.Text(954 + 30 * i, 30, s.departments[i]);
}

}  // namespace

std::string SerializeStore(const StoreRecord& store) {
  std::string r(kStoreRecordSize, ' ');
  RecordWriter writer(r);
  StoreFields(store, writer);
  return r;
}

Result<StoreRecord> ParseStore(std::string_view r) {
  if (r.size() < kStoreRecordSize) {
    return Failure{platform::failure::kInputPastEnd,
                   "store record of " + std::to_string(r.size()) + " bytes, not 1254"};
  }
  StoreRecord store;
  RecordReader reader(r);
  StoreFields(store, reader);
  return store;
}

Result<StoreRecord> ReadStoreFile(const DosPath& path) {
  Result<platform::FileHandle> file = platform::OpenExisting(path, platform::Access::kRead);
  if (!file) return file.failure();
  Result<std::string> bytes = platform::ReadAt(*file, 0, kStoreRecordSize);
  if (!bytes) return bytes.failure();
  Result<StoreRecord> store = ParseStore(*bytes);
  if (!store) return Failure{store.failure().code, path.written() + ": " + store.failure().detail};
  return store;
}

Status WriteStoreFile(const DosPath& path, const StoreRecord& store) {
  std::string contents = SerializeStore(store);
  if (platform::FindExisting(path)) {
    Result<std::string> old = platform::ReadWholeFile(path, kStoreFileLimit);
    if (!old) return old.failure();
    if (old->size() > contents.size()) contents += old->substr(contents.size());
  }
  return platform::ReplaceFileAtomically(path, contents);
}

bool DepartmentSlotUsed(std::string_view slot) { return !platform::TrimRight(slot).empty(); }

bool SameDepartment(std::string_view a, std::string_view b) {
  return platform::UpperCase(platform::TrimRight(a)) == platform::UpperCase(platform::TrimRight(b));
}

}  // namespace malldata
