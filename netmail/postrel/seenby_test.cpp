#include "netmail/postrel/seenby.h"

#include <gtest/gtest.h>

#include "malldata/netfiles.h"

namespace postrel {
namespace {

using platform::Result;

TEST(UpdateSeenByTest, WrittenAndReadBackWithTheFourLinesOlderProgramsRead) {
  UpdateSeenBy seenBy{{"1", "374", "14", "0"}, {"1:374/16.0"}, {{"SHOPC", 1712345678u}}};
  seenBy.Add("1:374/14.0");
  seenBy.Add("1:374/16.0");  // there already
  const std::string text = UpdateSeenByText(seenBy);
  EXPECT_EQ(text,
            "1\r\n374\r\n14\r\n0\r\nSEEN-BY 1:374/16.0\r\nSEEN-BY 1:374/14.0\r\n"
            "VERSION SHOPC 1712345678\r\n");
  EXPECT_EQ(malldata::AddressText(*malldata::ParseSeenBy(text)), "1:374/14.0");
  Result<UpdateSeenBy> again = ParseUpdateSeenBy(text);
  ASSERT_TRUE(again);
  EXPECT_EQ(UpdateSeenByText(*again), text);
  EXPECT_EQ(again->FirstSender(), "1:374/16.0");
  EXPECT_TRUE(again->HasSeen("1:374/14.0"));
  EXPECT_FALSE(again->HasSeen("1:374/17.0"));
}

TEST(UpdateSeenByTest, AnOlderProgramsFileNamesItsSenderAsTheFirst) {
  Result<UpdateSeenBy> seenBy = ParseUpdateSeenBy("1\r\n374\r\n16\r\n0\r\n");
  ASSERT_TRUE(seenBy);
  EXPECT_TRUE(seenBy->seenBy.empty());
  EXPECT_EQ(seenBy->FirstSender(), "1:374/16.0");
  EXPECT_TRUE(seenBy->HasSeen("1:374/16.0"));
  EXPECT_TRUE(seenBy->versions.empty());
  EXPECT_FALSE(ParseUpdateSeenBy("1\r\n374\r\n16\r\n"));
}

TEST(UpdateSeenByTest, LinesNotOfTheirFormArePassedOver) {
  Result<UpdateSeenBy> seenBy = ParseUpdateSeenBy(
      "1\r\n374\r\n16\r\n0\r\n"
      "SEEN-BY 1:374/16\r\n"           // no point
      "SEEN-BY 1:374/16.0\x1b[2J\r\n"  // control bytes
      "SEEN-BY 1:374/x.0\r\n"
      "SEEN-BY 1:374/16.0 more\r\n"
      "SEEN-BY 2:-1/7.0\r\n"
      "VERSION 5 100\r\n"             // a node's cart, not a store
      "VERSION ../X 100\r\n"
      "VERSION SHOPA 99999999999999999999\r\n"
      "VERSION SHOPB -4\r\n"
      "VERSION shopc 42\r\n"
      "PATH 1:374/16.0\r\n");
  ASSERT_TRUE(seenBy);
  EXPECT_EQ(seenBy->seenBy, (std::vector<std::string>{"2:-1/7.0"}));
  EXPECT_EQ(seenBy->versions, (std::map<std::string, uint64_t>{{"SHOPC", 42}}));
}

}  // namespace
}  // namespace postrel
