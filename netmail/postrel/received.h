// Files the mailer received into the inbound folder. A file arrives under the name it was sent as:
// "<code>.ORD" or "<code>.<tag>.ORD" for orders, "<stem>.ILL" for update archives (sentnames.h
// gives this BBS's names; BBSes of older programs send the plain ones). When a file of that name
// is waiting there already, the mailer gives the new one a duplicate name of its own: binkd's
// default style adds ".1", ".2", ...; its extension style puts 0 to 9, then a to z, in place of
// the extension's last letter ("SHOPC.OR0" ... "SHOPC.ORz"), then two such characters in place of
// the last two ("SHOPC.O00", "SHOPC.O01", ...). Every kind is the same mall file, and the files
// are taken in the order they arrived.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "netmail/postrel/sentnames.h"
#include "platform/dosfs.h"

namespace postrel {

// How a run takes the files of a kind.
enum class ReceivedOrder {
  kArrival,  // as they arrived (ReceivedFiles)
  // By the time their sender made them, which the mailer keeps as their modification time; a
  // duplicate name of one time after the name itself. Update archives: versions decide what one
  // changes, but the archives of older programs carry none and must go in the order they were
  // made.
  kSendersTime,
};

// A kind of file other BBSes send here. Everything a run needs to know of a kind is in its row.
struct ReceivedKind {
  std::string_view extension;  // of the name a file of the kind is sent as
  std::string_view searched;   // the screen's line: "Searching <inbound> for <searched>"
  ReceivedOrder order;
  std::string_view untouched;  // what a refused one had done with it: "nothing appended"
  bool refusalSaysWhereKept;   // whether the screen's line for a refused one names its new place
};

inline constexpr ReceivedKind kReceivedArchives{.extension = ".ILL",
                                                .searched = "*.ILL...",
                                                .order = ReceivedOrder::kSendersTime,
                                                .untouched = "nothing unpacked",
                                                .refusalSaysWhereKept = true};
inline constexpr ReceivedKind kReceivedOrders{.extension = ".ORD",
                                              .searched = "Incoming Orders...",
                                              .order = ReceivedOrder::kArrival,
                                              .untouched = "nothing appended",
                                              .refusalSaysWhereKept = false};
// Every kind, in the order a run takes them in: update archives, then order files.
inline constexpr std::array<const ReceivedKind*, 2> kReceivedKinds{&kReceivedArchives,
                                                                   &kReceivedOrders};

struct ReceivedFile {
  std::string name;    // as it is in the inbound folder
  std::string code;    // the part before the first dot: an order file's store code
  std::string sentAs;  // the name it was sent as, in the case it has in the folder
  std::optional<BatchTag> batch;  // the sender and batch its name carries, when it has a tag
  long duplicate = 0;  // 0 for the name itself; for a duplicate name, its place in the mailer's row
  int64_t arrived = 0;  // when it arrived (InboundFile)
};

// What `name` was sent as, when it is a file of `kind` or a duplicate name of one. Letters compare
// without regard to case, except where the case tells the mailer's mark from the sender's letter:
// binkd writes its marks in lower case, so "SHOPC.ORd" is a duplicate and "SHOPC.ORD" or
// "shopc.ord" the name itself.
std::optional<ReceivedFile> ReceivedAs(std::string_view name, const ReceivedKind& kind);
// The kind of kReceivedKinds `name` is a file of; none when it is of no kind.
const ReceivedKind* ReceivedKindOf(std::string_view name);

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
                                        const ReceivedKind& kind);

}  // namespace postrel
