/*
 * Checks how inbound file names are recognised and ordered, on plain strings with no folder or
 * mailer involved. A table drives ReceivedAs through accepted and refused names, and one mixed
 * listing drives ReceivedFiles, which builds on it.
 */
#include "netmail/postrel/received.h"

#include <gtest/gtest.h>

namespace postrel {
namespace {

struct NameCase {
  const char* name;
  const char* extension;
  const char* sentAs;  // nullptr: not a file of that extension
  // The number in the name plus one, as 0 is kept for the name itself.
  long duplicate;
};

TEST(ReceivedAsTest, TheNameItselfAndTheDuplicateNamesMailersGive) {
  // In the extension style, digits give 1 to 10 and letters go on from 11, so "ORa" is 11 and
  // "ORz" is 25 + 11 = 36. Two digits count as a number: "O10" gives 10 + 1 = 11. "SHOP9.0RD" is
  // refused because its zero stands where the O must still match, and ".ORD" because nothing
  // precedes the dot.
  const NameCase cases[] = {
      {"SHOP9.ORD", ".ORD", "SHOP9.ORD", 0},
      {"shop9.ord", ".ORD", "shop9.ord", 0},
      {"SHOP9.ORD.1", ".ORD", "SHOP9.ORD", 2},  // binkd's default style
      {"SHOP9.ORD.12", ".ORD", "SHOP9.ORD", 13},
      {"SHOP9.OR0", ".ORD", "SHOP9.ORD", 1},  // binkd's extension style
      {"SHOP9.OR9", ".ORD", "SHOP9.ORD", 10},
      {"SHOP9.ORa", ".ORD", "SHOP9.ORD", 11},
      {"SHOP9.ORz", ".ORD", "SHOP9.ORD", 36},
      {"SHOP9.O10", ".ORD", "SHOP9.ORD", 11},  // the like, from other mailers
      {"03053307.ILL", ".ILL", "03053307.ILL", 0},
      {"03053307.ILL.1", ".ILL", "03053307.ILL", 2},
      {"03053307.IL0", ".ILL", "03053307.ILL", 1},
      {"03053307.ILb", ".ILL", "03053307.ILL", 12},
      {"SHOP9.123", ".ORD", nullptr, 0},  // an order file or an archive?
      {"03053307.123", ".ILL", nullptr, 0},
      {"SHOP9.OR-", ".ORD", nullptr, 0},
      {"SHOP9.ORD", ".ILL", nullptr, 0},
      {"SHOP9.ORDX", ".ORD", nullptr, 0},
      {"SHOP9.ORD.x", ".ORD", nullptr, 0},
      {"SHOP9.ORD.", ".ORD", nullptr, 0},
      {"SHOP9.ORD.hr", ".ORD", nullptr, 0},  // a transfer binkd has not finished
      {"SHOP9.OR", ".ORD", nullptr, 0},
      {"SHOP9.0RD", ".ORD", nullptr, 0},
      {"SHOP9", ".ORD", nullptr, 0},
      {".ORD", ".ORD", nullptr, 0},
      {"00640002.PKT", ".ORD", nullptr, 0},
  };
  for (const NameCase& c : cases) {
    std::optional<ReceivedFile> file = ReceivedAs(c.name, c.extension);
    if (c.sentAs == nullptr) {
      EXPECT_FALSE(file) << c.name << " as " << c.extension;
      // There is no value to look into when the name is refused.
      continue;
    }
    ASSERT_TRUE(file) << c.name;
    EXPECT_EQ(file->name, c.name);
    EXPECT_EQ(file->sentAs, c.sentAs) << c.name;
    EXPECT_EQ(file->duplicate, c.duplicate) << c.name;
  }
}

// Names group by what they were sent as, without regard to case, so "shop9.ord.2" falls among the
// SHOP9.ORD files. Within a group the numbers compare as numbers: duplicates 0, 2, 3 and 11 put
// ".10" after ".2", where sorting as text would not.
TEST(ReceivedFilesTest, EachSentNameInArrivalOrderAndOtherFilesLeftOut) {
  std::vector<std::string> listing{"SHOP9.ORD.10", "B.ORD",       "shop9.ord.2", "x.pkt",
                                   "SHOP9.ORD",    "SHOP9.ORD.1", "A.ORD.1",     "A.ORD"};
  // Collects the names as they are in the folder, since `sentAs` would not tell duplicates apart.
  std::vector<std::string> names;
  for (const ReceivedFile& file : ReceivedFiles(listing, ".ORD")) names.push_back(file.name);
  EXPECT_EQ(names, (std::vector<std::string>{"A.ORD", "A.ORD.1", "B.ORD", "SHOP9.ORD",
                                             "SHOP9.ORD.1", "shop9.ord.2", "SHOP9.ORD.10"}));
}

}  // namespace
}  // namespace postrel
