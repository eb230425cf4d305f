// The network control files of the mall directory: the update log "update.log" (the door's
// requests to send a store), the node list "node.dat", the seen-by file "seenby.dat" and the mail
// configuration "MAIL.CFG".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "malldata/fields.h"
#include "platform/dosfs.h"
#include "platform/filelock.h"
#include "platform/status.h"

namespace malldata {

inline constexpr std::string_view kUpdateLogName = "update.log";
inline constexpr std::string_view kNodeListName = "node.dat";
inline constexpr std::string_view kSeenByName = "seenby.dat";
inline constexpr std::string_view kMailConfigName = "MAIL.CFG";

// Appends the store code as typed and CR LF under the whole-file lock (created when missing). A
// text that is no store code once trailing blanks are removed is failure 64 (Bad file name). The
// lock is waited for as `wait` says.
Status AppendUpdateLog(const DosPath& path, std::string_view storeCode,
                       const platform::LockWait& wait = {});
// The codes of the log, trailing blanks removed, in order (repeats kept, empty lines dropped).
// A missing log has none.
Result<std::vector<std::string>> ReadUpdateLog(const DosPath& path);

// A network address as four lines of text, kept as read.
struct NodeAddress {
  std::string zone;
  std::string net;
  std::string node;
  std::string point;
};

// zone ":" net "/" node "." point with trailing blanks removed from the whole; addresses are
// compared by this text exactly.
std::string AddressText(const NodeAddress& address);

// The BBSes of a node list text: four lines each. Empty lines at the very end are ignored; a list
// that ends inside a group of four is failure 62.
Result<std::vector<NodeAddress>> ParseNodeList(std::string_view text);
Result<std::vector<NodeAddress>> ReadNodeList(const DosPath& path);

// The four lines of a seen-by file, each ended by CR LF.
std::string SeenByText(const NodeAddress& address);
Status WriteSeenBy(const DosPath& path, const NodeAddress& address);
// Lines 1 to 4 (later lines ignored); fewer is failure 62.
Result<NodeAddress> ParseSeenBy(std::string_view text);
Result<NodeAddress> ReadSeenBy(const DosPath& path);

// The eight values of MAIL.CFG.
struct MailConfig {
  std::string comment;        // line 1, not used
  NodeAddress address;        // lines 2 to 5: this BBS
  std::string mallDirectory;  // without trailing backslash
  std::string netmailDirectory;
  std::string inboundDirectory;
};

// Reads eight values: leading blanks skipped; a value opening with a double quote runs to the
// next one (or the end of its line) and the rest of the line up to a comma is skipped; otherwise
// a comma or the end of the line ends it (trailing blanks removed) and what follows a comma on
// the line is the next value. Later lines are ignored; fewer than eight values is failure 62.
Result<MailConfig> ParseMailConfig(std::string_view text);
Result<MailConfig> ReadMailConfig(const DosPath& path);
// An address line as the netmail header takes it: textValue rounded half to even into 16 bits.
Result<int16_t> AddressNumber(std::string_view line);

}  // namespace malldata
