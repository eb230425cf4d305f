// Store codes, the names of a store's files, and the registry file "<store code>.INF": eight CR LF
// lines with the home BBS address, location, code, scrambled manager password and owner.
//
// The password scramble key is the setting STOREVIA_SCRAMBLE_KEY (Settings::scrambleKey): five
// 7-bit printable characters, the same on every BBS of a network since registry files travel
// between them. Unset, it is "Mq7#v" (kDefaultScrambleKey), a value that never changes. The
// routines that scramble or unscramble a password take the key in force as an argument.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "malldata/fields.h"
#include "platform/dosfs.h"
#include "platform/settings.h"
#include "platform/status.h"

namespace malldata {

inline constexpr std::string_view kDefaultScrambleKey = "Mq7#v";
// The scramble hides the manager password from a glance only (the key is no secret), so a new
// registry file is readable by its owner alone; a replaced one keeps its permissions.
inline constexpr mode_t kRegistryFileMode = 0600;

// A store code: 1 to 8 characters DOS allows in a name (letters, digits and
// ! # $ % & ' ( ) - @ ^ _ ` { } ~ and bytes 128..255), so no blank, dot, path separator, drive
// colon, wildcard or control byte.
bool IsValidStoreCode(std::string_view code);
// Whether a code is digits alone: "<code>.ORD" is then the cart file of the node of that number,
// so such a code never names a store, typed at registration or arriving by network.
bool IsNodeNumberCode(std::string_view code);
// A store code that can name a store of the mall: valid and not digits alone.
bool IsMallStoreCode(std::string_view code);
// The store code rule of the owner's programs (ownerkit and stocker), which name files and
// stocker's command line after the code: a mall store code that does not start with "-" (it
// would read as an option). Empty when the code is fine, otherwise why not, in a sentence.
std::string StoreCodeProblem(std::string_view code);

// The files of a store, named by its code: "<code>.STR", ".DPT", ".INF", ".ORD".
std::string StoreFileName(std::string_view code);
std::string ProductFileName(std::string_view code);
std::string RegistryFileName(std::string_view code);
std::string StoreOrderFileName(std::string_view code);
// The store code of a found file name: the name without its last four characters.
std::string StoreCodeOfFileName(std::string_view fileName);
// The node's cart file "<node>.ORD" and order download file "ORDER.<node>".
std::string CartFileName(int node);
std::string OrderDownloadFileName(int node);

// The eight lines, as typed; `password` in the clear (scrambled only in the file).
struct RegistryRecord {
  std::string zone;
  std::string net;
  std::string node;
  std::string point;
  std::string location;  // city and state
  std::string storeCode;
  std::string password;
  std::string ownerName;  // first and last name
};

// The key in force: the setting when it holds five 7-bit printable characters, otherwise (unset
// or unusable) kDefaultScrambleKey.
std::string ScrambleKey(const platform::Settings& settings);
// Nothing when the setting is unset or usable; otherwise why it cannot be used (the key then
// falls back to the default, which a program should say).
std::optional<std::string> ScrambleKeyProblem(const platform::Settings& settings);
// Each byte XOR key byte (i mod 5) XOR 0x80; its own inverse; same length.
std::string scramblePassword(std::string_view text, std::string_view key);

// The file text: the eight lines each ended by CR LF, line 7 scrambled with `key`. A field
// holding CR or LF (or a password that would scramble to one) is failure 5 (Illegal function
// call).
Result<std::string> RegistryText(const RegistryRecord& record, std::string_view key);
// The record from a file text (password unscrambled with `key`); fewer than eight lines is
// failure 62.
Result<RegistryRecord> ParseRegistry(std::string_view text, std::string_view key);
// Writes the registry file through a temporary name and a rename, so it is either the old file
// or the new one (mode kRegistryFileMode when new); success means the store was added.
Status WriteRegistryFile(const DosPath& path, const RegistryRecord& record, std::string_view key);
Result<RegistryRecord> ReadRegistryFile(const DosPath& path, std::string_view key);

// Line 5 of the registry file (fewer lines: failure 62).
Result<std::string> ReadStoreLocation(const DosPath& path);
// Whether `typed` is the password of line 7 (unscrambled with `key`): both without trailing
// blanks and upper-cased.
Result<bool> CheckStorePassword(const DosPath& path, std::string_view typed, std::string_view key);
bool PasswordMatches(std::string_view storedClear, std::string_view typed);
// The home BBS address of lines 1 to 4 as zone ":" net "/" node "." point.
Result<std::string> ReadRoutingAddress(const DosPath& path);
std::string RoutingAddress(const RegistryRecord& record);

}  // namespace malldata
