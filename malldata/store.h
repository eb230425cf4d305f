// Store files "<store code>.STR": one packed 1254-byte record describing a store, its payment and
// shipping terms and its departments.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "malldata/fields.h"
#include "platform/dosfs.h"
#include "platform/status.h"

namespace malldata {

inline constexpr size_t kStoreRecordSize = 1254;
inline constexpr int kDepartmentSlots = 10;

// Texts hold exactly their field width, blank padded (set them with FitText). Flags hold the
// byte typed; FlagIsYes reads them.
struct StoreRecord {
  std::string storeName = std::string(80, ' ');       // offset 0
  std::string ownerNames = std::string(80, ' ');      // 80
  std::string mailingAddress = std::string(80, ' ');  // 160
  std::string cityStateZip = std::string(80, ' ');    // 240
  std::string phone = std::string(40, ' ');           // 320
  std::string storeType = std::string(80, ' ');       // 360
  std::array<std::string, 5> description{std::string(80, ' '), std::string(80, ' '),
                                         std::string(80, ' '), std::string(80, ' '),
                                         std::string(80, ' ')};  // 440, 520, 600, 680, 760
  char acceptsDinersAncillary = ' ';                             // 840
  char acceptsDinersClub = ' ';                                  // 841
  char acceptsAmericanExpress = ' ';                             // 842
  char acceptsCarteBlanche = ' ';                                // 843
  char acceptsVisa = ' ';                                        // 844
  char acceptsMasterCard = ' ';                                  // 845
  char acceptsDiscover = ' ';                                    // 846
  double taxRate = 0;                                            // 847, percent
  std::string taxState = std::string(2, ' ');                    // 855, "00" when no tax is charged
  char acceptsCod = ' ';                                         // 857
  char acceptsChecks = ' ';                                      // 858
  char acceptsMoneyOrders = ' ';                                 // 859
  char acceptsCreditCards = ' ';                                 // 860
  char draftServices = ' ';                                      // 861
  double codExtra = 0;                                           // 862
  double checkExtra = 0;                                         // 870
  double creditCardExtra = 0;                                    // 878
  char shipsUsPostal = ' ';                                      // 886
  double usPostalBase = 0;                                       // 887
  double usPostalPerOunce = 0;                                   // 895
  char shipsUpsGround = ' ';                                     // 903
  double upsGroundBase = 0;                                      // 904
  double upsGroundPerOunce = 0;                                  // 912
  char shipsUpsOther = ' ';                                      // 920
  double upsOtherBase = 0;                                       // 921
  double upsOtherPerOunce = 0;                                   // 929
  char shipsFederalExpress = ' ';                                // 937
  double federalExpressBase = 0;                                 // 938
  double federalExpressPerOunce = 0;                             // 946
  std::array<std::string, kDepartmentSlots> departments{
      std::string(30, ' '), std::string(30, ' '), std::string(30, ' '), std::string(30, ' '),
      std::string(30, ' '), std::string(30, ' '), std::string(30, ' '), std::string(30, ' '),
      std::string(30, ' '), std::string(30, ' ')};  // 954 + 30 * i
};

// The 1254 bytes of the record. Texts of the wrong width are cut or padded.
std::string SerializeStore(const StoreRecord& store);
// Record 1 from the start of `bytes`; bytes after it are ignored; fewer than 1254 bytes is
// failure 62 (Input past end).
Result<StoreRecord> ParseStore(std::string_view bytes);

// Reads record 1 of an existing store file (any case on disk).
Result<StoreRecord> ReadStoreFile(const DosPath& path);
// Writes record 1 of the store file, creating it when missing; bytes after it stay. The file is
// written whole under a temporary name and renamed over the old one, so a full disk or a crash
// never leaves half a store.
Status WriteStoreFile(const DosPath& path, const StoreRecord& store);

// Whether a department slot names a department (an all-blank slot does not).
bool DepartmentSlotUsed(std::string_view slot);
// Department names match ignoring case and trailing blanks.
bool SameDepartment(std::string_view a, std::string_view b);

}  // namespace malldata
