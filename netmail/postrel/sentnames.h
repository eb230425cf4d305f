// The names under which this BBS sends its order files and update archives: each carries the
// sending BBS's address and a serial number of the batch, so no two files on their way through
// the network ever share a name. A mailer takes a file of the same name, size and time for one it
// has received already and drops it (binkd's "already have"), and a tosser that copies attachments
// by name lets the second replace the first (CrashMail II's PACKETDIR): with names of their own,
// neither can happen, whatever the sizes, the clocks or the moment two BBSes send.
//
//   order file      "<store code>.<tag>.ORD"   SHOPC.1-374-14-66A1B2C3.ORD
//   update archive  "<tag>.ILL"                1-374-14-66A1B2C3.ILL
//   tag             "<zone>-<net>-<node>[-<point>]-<serial>": the address as unsigned 16-bit
//                   numbers (the point left out when it is 0, to keep the attachment path within
//                   the 71 characters of a message subject), the serial as eight upper-case
//                   hexadecimal digits
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "netmail/postrel/netmail.h"

namespace postrel {

// The sender and batch a name carries.
struct BatchTag {
  NumericAddress sender;
  uint32_t serial = 0;
};

std::string BatchTagText(const BatchTag& tag);
// The tag of `text` when it is exactly one, in the form above; nothing otherwise.
std::optional<BatchTag> ParseBatchTag(std::string_view text);
// The sender of a tag as one text, for grouping the files of one sender.
std::string SenderKey(const BatchTag& tag);

// "<code>.<tag>.ORD".
std::string SentOrderFileName(std::string_view code, const BatchTag& tag);
// "<tag>.ILL".
std::string SentArchiveName(const BatchTag& tag);

}  // namespace postrel
