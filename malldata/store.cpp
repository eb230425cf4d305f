#include "malldata/store.h"

namespace malldata {

namespace {

// The byte layout of the record, in one place: every field's offset and width.
struct Layout {
  static constexpr size_t storeName = 0, ownerNames = 80, mailingAddress = 160,
                          cityStateZip = 240, phone = 320, storeType = 360, description = 440,
                          acceptsDinersAncillary = 840, acceptsDinersClub = 841,
                          acceptsAmericanExpress = 842, acceptsCarteBlanche = 843,
                          acceptsVisa = 844, acceptsMasterCard = 845, acceptsDiscover = 846,
                          taxRate = 847, taxState = 855, acceptsCod = 857, acceptsChecks = 858,
                          acceptsMoneyOrders = 859, acceptsCreditCards = 860,
                          draftServices = 861, codExtra = 862, checkExtra = 870,
                          creditCardExtra = 878, shipsUsPostal = 886, usPostalBase = 887,
                          usPostalPerOunce = 895, shipsUpsGround = 903, upsGroundBase = 904,
                          upsGroundPerOunce = 912, shipsUpsOther = 920, upsOtherBase = 921,
                          upsOtherPerOunce = 929, shipsFederalExpress = 937,
                          federalExpressBase = 938, federalExpressPerOunce = 946,
                          departments = 954;
};

}  // namespace

std::string SerializeStore(const StoreRecord& s) {
  std::string r(kStoreRecordSize, ' ');
  PutText(r, Layout::storeName, 80, s.storeName);
  PutText(r, Layout::ownerNames, 80, s.ownerNames);
  PutText(r, Layout::mailingAddress, 80, s.mailingAddress);
  PutText(r, Layout::cityStateZip, 80, s.cityStateZip);
  PutText(r, Layout::phone, 40, s.phone);
  PutText(r, Layout::storeType, 80, s.storeType);
  for (size_t i = 0; i < 5; ++i) PutText(r, Layout::description + 80 * i, 80, s.description[i]);
  r[Layout::acceptsDinersAncillary] = s.acceptsDinersAncillary;
  r[Layout::acceptsDinersClub] = s.acceptsDinersClub;
  r[Layout::acceptsAmericanExpress] = s.acceptsAmericanExpress;
  r[Layout::acceptsCarteBlanche] = s.acceptsCarteBlanche;
  r[Layout::acceptsVisa] = s.acceptsVisa;
  r[Layout::acceptsMasterCard] = s.acceptsMasterCard;
  r[Layout::acceptsDiscover] = s.acceptsDiscover;
  PutDouble(r, Layout::taxRate, s.taxRate);
  PutText(r, Layout::taxState, 2, s.taxState);
  r[Layout::acceptsCod] = s.acceptsCod;
  r[Layout::acceptsChecks] = s.acceptsChecks;
  r[Layout::acceptsMoneyOrders] = s.acceptsMoneyOrders;
  r[Layout::acceptsCreditCards] = s.acceptsCreditCards;
  r[Layout::draftServices] = s.draftServices;
  PutDouble(r, Layout::codExtra, s.codExtra);
  PutDouble(r, Layout::checkExtra, s.checkExtra);
  PutDouble(r, Layout::creditCardExtra, s.creditCardExtra);
  r[Layout::shipsUsPostal] = s.shipsUsPostal;
  PutDouble(r, Layout::usPostalBase, s.usPostalBase);
  PutDouble(r, Layout::usPostalPerOunce, s.usPostalPerOunce);
  r[Layout::shipsUpsGround] = s.shipsUpsGround;
  PutDouble(r, Layout::upsGroundBase, s.upsGroundBase);
  PutDouble(r, Layout::upsGroundPerOunce, s.upsGroundPerOunce);
  r[Layout::shipsUpsOther] = s.shipsUpsOther;
  PutDouble(r, Layout::upsOtherBase, s.upsOtherBase);
  PutDouble(r, Layout::upsOtherPerOunce, s.upsOtherPerOunce);
  r[Layout::shipsFederalExpress] = s.shipsFederalExpress;
  PutDouble(r, Layout::federalExpressBase, s.federalExpressBase);
  PutDouble(r, Layout::federalExpressPerOunce, s.federalExpressPerOunce);
  for (size_t i = 0; i < kDepartmentSlots; ++i) {
    PutText(r, Layout::departments + 30 * i, 30, s.departments[i]);
  }
  return r;
}

Result<StoreRecord> ParseStore(std::string_view r) {
  if (r.size() < kStoreRecordSize) {
    return Failure{platform::failure::kInputPastEnd,
                   "store record of " + std::to_string(r.size()) + " bytes, not 1254"};
  }
  StoreRecord s;
  s.storeName = GetText(r, Layout::storeName, 80);
  s.ownerNames = GetText(r, Layout::ownerNames, 80);
  s.mailingAddress = GetText(r, Layout::mailingAddress, 80);
  s.cityStateZip = GetText(r, Layout::cityStateZip, 80);
  s.phone = GetText(r, Layout::phone, 40);
  s.storeType = GetText(r, Layout::storeType, 80);
  for (size_t i = 0; i < 5; ++i) s.description[i] = GetText(r, Layout::description + 80 * i, 80);
  s.acceptsDinersAncillary = r[Layout::acceptsDinersAncillary];
  s.acceptsDinersClub = r[Layout::acceptsDinersClub];
  s.acceptsAmericanExpress = r[Layout::acceptsAmericanExpress];
  s.acceptsCarteBlanche = r[Layout::acceptsCarteBlanche];
  s.acceptsVisa = r[Layout::acceptsVisa];
  s.acceptsMasterCard = r[Layout::acceptsMasterCard];
  s.acceptsDiscover = r[Layout::acceptsDiscover];
  s.taxRate = GetDouble(r, Layout::taxRate);
  s.taxState = GetText(r, Layout::taxState, 2);
  s.acceptsCod = r[Layout::acceptsCod];
  s.acceptsChecks = r[Layout::acceptsChecks];
  s.acceptsMoneyOrders = r[Layout::acceptsMoneyOrders];
  s.acceptsCreditCards = r[Layout::acceptsCreditCards];
  s.draftServices = r[Layout::draftServices];
  s.codExtra = GetDouble(r, Layout::codExtra);
  s.checkExtra = GetDouble(r, Layout::checkExtra);
  s.creditCardExtra = GetDouble(r, Layout::creditCardExtra);
  s.shipsUsPostal = r[Layout::shipsUsPostal];
  s.usPostalBase = GetDouble(r, Layout::usPostalBase);
  s.usPostalPerOunce = GetDouble(r, Layout::usPostalPerOunce);
  s.shipsUpsGround = r[Layout::shipsUpsGround];
  s.upsGroundBase = GetDouble(r, Layout::upsGroundBase);
  s.upsGroundPerOunce = GetDouble(r, Layout::upsGroundPerOunce);
  s.shipsUpsOther = r[Layout::shipsUpsOther];
  s.upsOtherBase = GetDouble(r, Layout::upsOtherBase);
  s.upsOtherPerOunce = GetDouble(r, Layout::upsOtherPerOunce);
  s.shipsFederalExpress = r[Layout::shipsFederalExpress];
  s.federalExpressBase = GetDouble(r, Layout::federalExpressBase);
  s.federalExpressPerOunce = GetDouble(r, Layout::federalExpressPerOunce);
  for (size_t i = 0; i < kDepartmentSlots; ++i) {
    s.departments[i] = GetText(r, Layout::departments + 30 * i, 30);
  }
  return s;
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
  Result<platform::FileHandle> file = platform::OpenOrCreate(path, platform::Access::kReadWrite);
  if (!file) return file.failure();
  return platform::WriteAt(*file, 0, SerializeStore(store));
}

bool DepartmentSlotUsed(std::string_view slot) { return !TrimRight(slot).empty(); }

bool SameDepartment(std::string_view a, std::string_view b) {
  return UpperCase(TrimRight(a)) == UpperCase(TrimRight(b));
}

}  // namespace malldata
