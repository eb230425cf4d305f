// Files the mailer received into the inbound folder: a file arrives under the name it was sent as,
// or, when a file of that name is waiting there already, under a duplicate name the mailer makes
// up ("SHOP9.ORD.1" in binkd's default style, "SHOP9.OR0" in its extension style). Both kinds are
// the same mall file and are taken in the order they arrived.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace postrel {

struct ReceivedFile {
  std::string name;    // as it is in the inbound folder
  std::string sentAs;  // the name it was sent as: "SHOP9.ORD", in the case it has in the folder
  long duplicate = 0;  // 0 for the name itself; for a duplicate name, its number + 1
};

// What `name` was sent as, when it is "<stem><extension>" or a duplicate name of one:
// "<stem><extension>.<n>", or the extension with a digit or letter in place of its last letter
// ("SHOP9.OR0", "SHOP9.ORa") or two digits in place of its last two ("SHOP9.O12"). `extension`
// is ".ORD" or ".ILL"; letters compare without regard to case.
std::optional<ReceivedFile> ReceivedAs(std::string_view name, std::string_view extension);

// The files of `names` (an inbound listing) that ReceivedAs takes, each sent name's files in the
// order they arrived: the name itself first, then its duplicates by number.
std::vector<ReceivedFile> ReceivedFiles(const std::vector<std::string>& names,
                                        std::string_view extension);

}  // namespace postrel
