// Files the mailer received into the inbound folder. A file arrives under the name it was sent as:
// "<code>.ORD" or "<code>.<tag>.ORD" for orders, "<stem>.ILL" for update archives (sentnames.h
// gives this BBS's names; BBSes of older programs send the plain ones). When a file of that name
// is waiting there already, the mailer gives the new one a duplicate name of its own: binkd's
// default style adds ".1", ".2", ...; its extension style puts 0 to 9, then a to z, in place of
// the extension's last letter ("SHOPC.OR0" ... "SHOPC.ORz"), then two such characters in place of
// the last two ("SHOPC.O00", "SHOPC.O01", ...). Every kind is the same mall file, and the files
// are taken in the order they arrived.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "netmail/postrel/sentnames.h"
#include "platform/dosfs.h"

namespace postrel {

struct ReceivedFile {
  std::string name;    // as it is in the inbound folder
  std::string code;    // the part before the first dot: an order file's store code
  std::string sentAs;  // the name it was sent as, in the case it has in the folder
  std::optional<BatchTag> batch;  // the sender and batch its name carries, when it has a tag
  long duplicate = 0;  // 0 for the name itself; for a duplicate name, its place in the mailer's row
  int64_t arrived = 0;  // when it arrived (InboundFile)
};

// What `name` was sent as, when it is a file of `extension` (".ORD" or ".ILL") or a duplicate
// name of one. Letters compare without regard to case, except where the case tells the mailer's
// mark from the sender's letter: binkd writes its marks in lower case, so "SHOPC.ORd" is a
// duplicate and "SHOPC.ORD" or "shopc.ord" the name itself.
std::optional<ReceivedFile> ReceivedAs(std::string_view name, std::string_view extension);

// A file of the inbound folder with the moment it arrived: its last status change, in nanoseconds
// since 1970. A mailer receives into a temporary file and renames it into place when it is whole
// (binkd does), which changes the status; the modification time is the sender's own.
struct InboundFile {
  std::string name;
  int64_t arrived = 0;
};

// The files of the folder (directories and other non-files left out) with their arrival.
platform::Result<std::vector<InboundFile>> ListInbound(const platform::DosPath& folder);

// The files of `listing` that ReceivedAs takes, grouped by store code (in the order of the codes),
// each group in the order its files arrived: by arrival, a mailer's duplicate names of one moment
// in the mailer's row; and the batches of one sender always in the order that sender numbered
// them, whatever way they took.
std::vector<ReceivedFile> ReceivedFiles(const std::vector<InboundFile>& listing,
                                        std::string_view extension);

}  // namespace postrel
