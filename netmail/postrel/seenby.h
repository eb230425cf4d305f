// The seen-by file "SEENBY.DAT" of an update archive. Lines 1 to 4 name the BBS that built the
// archive, as every BBS of a network reads them (BBSes of older programs ignore the lines after
// the fourth). After them this BBS's kind writes what a network needs to pass an update on once:
//
//   SEEN-BY <zone>:<net>/<node>.<point>   every BBS that has the update or is being sent it, the
//                                         BBS that first sent it first; no BBS of these lines is
//                                         sent the update again
//   VERSION <store code> <number>         the version the store's home gave the files of the store
//                                         the archive carries: a number that only grows
//
// A line of another form is passed over, so later programs may add lines of their own.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "malldata/netfiles.h"
#include "platform/status.h"

namespace postrel {

// The most bytes of a seen-by file postrel reads: far more than the lines of a network of
// thousands of BBSes and stores need.
inline constexpr size_t kSeenByLimit = 1024 * 1024;

struct UpdateSeenBy {
  malldata::NodeAddress sender;
  // Address texts (malldata::AddressText); empty in a file from a BBS of an older program.
  std::vector<std::string> seenBy;
  // By upper-case store code.
  std::map<std::string, uint64_t> versions;

  // The BBS that first sent the update: the first SEEN-BY line, or the sender when there is none.
  std::string FirstSender() const;
  // Whether the address (an AddressText) has the update: a SEEN-BY line or the sender.
  bool HasSeen(const std::string& address) const;
  // Adds the address to the SEEN-BY lines unless it is there (the first sender first).
  void Add(const std::string& address);
};

std::string UpdateSeenByText(const UpdateSeenBy& seenBy);
// Fewer than four lines is failure 62; lines of no known form, and SEEN-BY or VERSION lines whose
// address, code or number are not of their form, are passed over.
platform::Result<UpdateSeenBy> ParseUpdateSeenBy(std::string_view text);

}  // namespace postrel
