#include "malldata/netfiles.h"

#include "malldata/malldata_testing.h"

namespace malldata {
namespace {

class NetFilesTest : public testing::MallDirTest {};

TEST_F(NetFilesTest, UpdateLogAppendsCodesAndReadsThemTrimmed) {
  ASSERT_TRUE(AppendUpdateLog(In(std::string(kUpdateLogName)), "SHOP1").ok());
  ASSERT_TRUE(AppendUpdateLog(In("UPDATE.LOG"), "SHOP2").ok());
  ASSERT_TRUE(AppendUpdateLog(In("update.log"), "SHOP1 ").ok());  // as typed
  // Nothing that would add a line or name a path outside the mall gets in.
  for (const char* bad : {"SHOP1\r\nOTHER", "..\\..\\ETC", "../X", "", "A B"}) {
    EXPECT_EQ(AppendUpdateLog(In("update.log"), bad).failure().code,
              platform::failure::kBadFileName)
        << bad;
  }
  EXPECT_EQ(ReadRaw("update.log"), "SHOP1\r\nSHOP2\r\nSHOP1 \r\n");
  WriteRaw("other.log", "SHOP1   \r\n\r\nSHOP2\nSHOP3");
  EXPECT_EQ(*ReadUpdateLog(In("OTHER.LOG")), (std::vector<std::string>{"SHOP1", "SHOP2", "SHOP3"}));
  EXPECT_TRUE(ReadUpdateLog(In("NONE.LOG"))->empty());
  EXPECT_EQ(*ReadTextLines(In("Other.Log")),
            (std::vector<std::string>{"SHOP1   ", "", "SHOP2", "SHOP3"}));
}

TEST(NodeListTest, GroupsOfFourLines) {
  Result<std::vector<NodeAddress>> two =
      ParseNodeList("1\r\n374\r\n14\r\n0\r\n2\r\n250\r\n1\r\n3\r\n");
  ASSERT_TRUE(two.ok());
  ASSERT_EQ(two->size(), 2u);
  EXPECT_EQ(AddressText((*two)[0]), "1:374/14.0");
  EXPECT_EQ(AddressText((*two)[1]), "2:250/1.3");
  EXPECT_TRUE(ParseNodeList("")->empty());
  EXPECT_EQ(ParseNodeList("1\n374\n14\n0\n\r\n\r\n")->size(), 1u);  // blank lines at the end

  for (const char* bad : {"1\r\n", "1\r\n374\r\n14\r\n0\r\n2\r\n", "1\r\n\r\n14\r\n"}) {
    Result<std::vector<NodeAddress>> r = ParseNodeList(bad);
    ASSERT_FALSE(r.ok()) << bad;
    EXPECT_EQ(r.failure().code, platform::failure::kInputPastEnd);
  }
}

TEST(AddressTextTest, ComparedAsWrittenAfterTrailingBlanks) {
  NodeAddress a{"1", "374", "14", "0"};
  NodeAddress zeros{"1", "374", "14", "00"};
  NodeAddress trailing{"1", "374", "14", "0  "};
  NodeAddress blankInside{"1 ", "374", "14", "0"};
  EXPECT_NE(AddressText(a), AddressText(zeros));
  EXPECT_EQ(AddressText(a), AddressText(trailing));
  EXPECT_NE(AddressText(a), AddressText(blankInside));
}

TEST_F(NetFilesTest, SeenByFileRoundTrip) {
  NodeAddress a{"1", "374", "14", "0"};
  ASSERT_TRUE(WriteSeenBy(In(std::string(kSeenByName)), a).ok());
  EXPECT_EQ(ReadRaw("seenby.dat"), "1\r\n374\r\n14\r\n0\r\n");
  WriteRaw("SEENBY2.DAT", "2\r\n3\r\n4\r\n5\r\nextra\r\n");
  Result<NodeAddress> read = ReadSeenBy(In("seenby2.dat"));
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(AddressText(*read), "2:3/4.5");
  WriteRaw("SHORT.DAT", "2\r\n3\r\n");
  EXPECT_FALSE(ReadSeenBy(In("SHORT.DAT")).ok());
  EXPECT_FALSE(ReadSeenBy(In("NONE.DAT")).ok());
}

TEST(MailConfigTest, EightValuesWithQuoteAndCommaRules) {
  Result<MailConfig> c = ParseMailConfig(
      "My BBS\r\n1\r\n374\r\n  14\r\n0\r\n\"C:\\BBS\\MALL\"\r\nC:\\MAIL   \r\nC:\\IN\r\nmore\r\n");
  ASSERT_TRUE(c.ok());
  EXPECT_EQ(c->comment, "My BBS");
  EXPECT_EQ(AddressText(c->address), "1:374/14.0");
  EXPECT_EQ(c->mallDirectory, "C:\\BBS\\MALL");
  EXPECT_EQ(c->netmailDirectory, "C:\\MAIL");
  EXPECT_EQ(c->inboundDirectory, "C:\\IN");

  // A comma on the first line moves every later value by one.
  Result<MailConfig> shifted = ParseMailConfig(
      "Storevia, Springfield\r\n1\r\n374\r\n14\r\n0\r\nC:\\MALL\r\nC:\\MAIL\r\nC:\\IN\r\n");
  ASSERT_TRUE(shifted.ok());
  EXPECT_EQ(shifted->comment, "Storevia");
  EXPECT_EQ(shifted->address.zone, "Springfield");
  EXPECT_EQ(shifted->address.net, "1");
  EXPECT_EQ(shifted->inboundDirectory, "C:\\MAIL");

  // A quoted value may hold a comma; text after its closing quote up to a comma is dropped.
  Result<MailConfig> quoted =
      ParseMailConfig("\"Storevia, Springfield\" x\r\n1,374\r\n14\r\n0\r\nA\r\nB\r\nC\r\n");
  ASSERT_TRUE(quoted.ok());
  EXPECT_EQ(quoted->comment, "Storevia, Springfield");
  EXPECT_EQ(quoted->address.zone, "1");
  EXPECT_EQ(quoted->address.net, "374");
  EXPECT_EQ(quoted->inboundDirectory, "C");

  for (const char* bad : {"", "a\r\nb\r\nc\r\n", "1\n2\n3\n4\n5\n6\n7\n"}) {
    Result<MailConfig> r = ParseMailConfig(bad);
    ASSERT_FALSE(r.ok()) << bad;
    EXPECT_EQ(r.failure().code, platform::failure::kInputPastEnd);
  }
}

TEST(MailConfigTest, AddressNumbersForTheNetmailHeader) {
  EXPECT_EQ(*AddressNumber("374"), 374);
  EXPECT_EQ(*AddressNumber(" 14 "), 14);
  EXPECT_EQ(*AddressNumber("abc"), 0);
  EXPECT_FALSE(AddressNumber("99999").ok());
}

}  // namespace
}  // namespace malldata
