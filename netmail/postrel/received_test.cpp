#include "netmail/postrel/received.h"

#include <gtest/gtest.h>

#include <thread>

#include "netmail/postrel/postrel_testing.h"

namespace postrel {
namespace {

struct NameCase {
  const char* name;
  const ReceivedKind* kind;
  const char* sentAs;  // nullptr: not a file of that kind
  // The number in the name plus one, as 0 is kept for the name itself.
  long duplicate;
};

TEST(ReceivedAsTest, TheNameItselfAndTheDuplicateNamesMailersGive) {
  const NameCase cases[] = {
      {"SHOP9.ORD", &kReceivedOrders, "SHOP9.ORD", 0},
      {"shop9.ord", &kReceivedOrders, "shop9.ord", 0},
      {"SHOP9.ORD.1", &kReceivedOrders, "SHOP9.ORD", 1},  // binkd's default style
      {"SHOP9.ORD.12", &kReceivedOrders, "SHOP9.ORD", 12},
      {"SHOP9.OR0", &kReceivedOrders, "SHOP9.ORD",
       1},  // binkd's extension style: 0-9, a-z, then two
      {"SHOP9.OR9", &kReceivedOrders, "SHOP9.ORD", 10},
      {"SHOP9.ORa", &kReceivedOrders, "SHOP9.ORD", 11},
      {"SHOP9.ORd", &kReceivedOrders, "SHOP9.ORD", 14},  // binkd's mark d, not the name itself
      {"SHOP9.ORz", &kReceivedOrders, "SHOP9.ORD", 36},
      {"SHOP9.O00", &kReceivedOrders, "SHOP9.ORD", 37},  // after ORz, never the same as OR0
      {"SHOP9.O03", &kReceivedOrders, "SHOP9.ORD", 40},
      {"SHOP9.O10", &kReceivedOrders, "SHOP9.ORD", 73},
      {"SHOP9.Or0", &kReceivedOrders, "SHOP9.ORD", 37 + 27 * 36},
      {"shop9.or0", &kReceivedOrders, "shop9.ORD", 1},
      {"shop9.o00", &kReceivedOrders, "shop9.ORD", 37},
      {"03053307.ILL", &kReceivedArchives, "03053307.ILL", 0},
      {"03053307.ILL.1", &kReceivedArchives, "03053307.ILL", 1},
      {"03053307.IL0", &kReceivedArchives, "03053307.ILL", 1},
      {"03053307.ILb", &kReceivedArchives, "03053307.ILL", 12},
      {"03053307.ILl", &kReceivedArchives, "03053307.ILL", 22},
      // The names this BBS's kind sends, and the duplicates a mailer could make of them.
      {"SHOP9.1-374-14-66A1B2C3.ORD", &kReceivedOrders, "SHOP9.1-374-14-66A1B2C3.ORD", 0},
      {"SHOP9.1-374-14-66A1B2C3.OR0", &kReceivedOrders, "SHOP9.1-374-14-66A1B2C3.ORD", 1},
      {"SHOP9.1-374-14-66A1B2C3.ORD.2", &kReceivedOrders, "SHOP9.1-374-14-66A1B2C3.ORD", 2},
      {"1-374-14-66A1B2C3.ILL", &kReceivedArchives, "1-374-14-66A1B2C3.ILL", 0},
      {"SHOP9.123", &kReceivedOrders, nullptr, 0},  // an order file or an archive?
      {"03053307.123", &kReceivedArchives, nullptr, 0},
      {"SHOP9.OR-", &kReceivedOrders, nullptr, 0},
      {"SHOP9.OrD", &kReceivedOrders, nullptr, 0},
      {"SHOP9.ORD", &kReceivedArchives, nullptr, 0},
      {"SHOP9.ORDX", &kReceivedOrders, nullptr, 0},
      {"SHOP9.ORD.x", &kReceivedOrders, nullptr, 0},
      {"SHOP9.ORD.", &kReceivedOrders, nullptr, 0},
      {"SHOP9.ORD.hr", &kReceivedOrders, nullptr, 0},  // a transfer binkd has not finished
      {"SHOP9.OR", &kReceivedOrders, nullptr, 0},
      {"SHOP9.0RD", &kReceivedOrders, nullptr, 0},
      {"SHOP9", &kReceivedOrders, nullptr, 0},
      {".ORD", &kReceivedOrders, nullptr, 0},
      {"00640002.PKT", &kReceivedOrders, nullptr, 0},
      {"SHOP9.1-374-14-0.ORD", &kReceivedOrders, nullptr, 0},  // no tag, and no plain name either
  };
  for (const NameCase& c : cases) {
    std::optional<ReceivedFile> file = ReceivedAs(c.name, *c.kind);
    if (c.sentAs == nullptr) {
      EXPECT_FALSE(file) << c.name << " as " << c.kind->extension;
      continue;
    }
    ASSERT_TRUE(file) << c.name;
    EXPECT_EQ(file->name, c.name);
    EXPECT_EQ(file->sentAs, c.sentAs) << c.name;
    EXPECT_EQ(file->duplicate, c.duplicate) << c.name;
  }
}

TEST(ReceivedKindOfTest, EveryNameOfAKindAndNothingElse) {
  const std::pair<const char*, const ReceivedKind*> cases[] = {
      {"SHOP9.ORD", &kReceivedOrders},
      {"shop9.ord.3", &kReceivedOrders},
      {"SHOP9.1-374-14-66A1B2C3.OR0", &kReceivedOrders},
      {"03053307.ILL", &kReceivedArchives},
      {"1-374-14-66A1B2C3.ILb", &kReceivedArchives},
      {"SHOP9.ORD.hr", nullptr},
      {"00640002.PKT", nullptr},
      {"SHOP9.123", nullptr},
  };
  for (const auto& [name, kind] : cases) EXPECT_EQ(ReceivedKindOf(name), kind) << name;
}

TEST(ReceivedAsTest, ATagNamesItsSenderAndBatch) {
  std::optional<ReceivedFile> file =
      ReceivedAs("shop9.2-5020-1234-7-0000002A.ORD", kReceivedOrders);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->code, "shop9");
  ASSERT_TRUE(file->batch);
  EXPECT_EQ(file->batch->sender.zone, 2);
  EXPECT_EQ(file->batch->sender.net, 5020);
  EXPECT_EQ(file->batch->sender.node, 1234);
  EXPECT_EQ(file->batch->sender.point, 7);
  EXPECT_EQ(file->batch->serial, 42u);
  EXPECT_FALSE(ReceivedAs("SHOP9.ORD", kReceivedOrders)->batch);
}

TEST(BatchTagTest, WrittenAndReadBackAndNothingElseTakenForOne) {
  const BatchTag tags[] = {{{1, 374, 14, 0}, 0x66A1B2C3u},
                           {{32767, 32767, 32767, 32767}, 0xFFFFFFFFu},
                           {{-1, 0, 0, 0}, 0}};  // a negative number as its 16 bits
  for (const BatchTag& tag : tags) {
    std::optional<BatchTag> again = ParseBatchTag(BatchTagText(tag));
    ASSERT_TRUE(again) << BatchTagText(tag);
    EXPECT_EQ(BatchTagText(*again), BatchTagText(tag));
  }
  EXPECT_EQ(BatchTagText(tags[0]), "1-374-14-66A1B2C3");
  EXPECT_EQ(BatchTagText(tags[2]), "65535-0-0-00000000");
  EXPECT_EQ(BatchTagText({{2, 5020, 1234, 7}, 42}), "2-5020-1234-7-0000002A");
  EXPECT_EQ(SentOrderFileName("SHOPC", tags[0]), "SHOPC.1-374-14-66A1B2C3.ORD");
  EXPECT_EQ(SentArchiveName(tags[0]), "1-374-14-66A1B2C3.ILL");
  for (const char* text : {"", "1-374-14", "1-374-14-66a1b2c3", "1-374-14-66A1B2C", "01-374-14-66A1B2C3",
                           "1-374-14-0-66A1B2C3", "65536-1-1-1-00000000", "1-374-x-0-66A1B2C3",
                           "03053307"}) {
    EXPECT_FALSE(ParseBatchTag(text)) << text;
  }
}

// The listing of an inbound folder with the moments of arrival the test gives.
std::vector<std::string> Taken(const std::vector<InboundFile>& listing) {
  std::vector<std::string> names;
  for (const ReceivedFile& file : ReceivedFiles(listing, kReceivedOrders))
    names.push_back(file.name);
  return names;
}

TEST(ReceivedFilesTest, EachStoresFilesInArrivalOrderAndOtherFilesLeftOut) {
  // One moment for all: the mailer's row decides.
  EXPECT_EQ(Taken({{"SHOP9.ORD.10", 5}, {"B.ORD", 5}, {"shop9.ord.2", 5}, {"x.pkt", 5},
                   {"SHOP9.ORD", 5}, {"SHOP9.ORD.1", 5}, {"A.ORD.1", 5}, {"A.ORD", 5}}),
            (std::vector<std::string>{"A.ORD", "A.ORD.1", "B.ORD", "SHOP9.ORD", "SHOP9.ORD.1",
                                      "shop9.ord.2", "SHOP9.ORD.10"}));
  // The extension style's row past z, one moment for all.
  EXPECT_EQ(Taken({{"SHOPC.O00", 1}, {"SHOPC.ORd", 1}, {"SHOPC.ORz", 1}, {"SHOPC.ORD", 1},
                   {"SHOPC.OR0", 1}, {"SHOPC.O01", 1}}),
            (std::vector<std::string>{"SHOPC.ORD", "SHOPC.OR0", "SHOPC.ORd", "SHOPC.ORz",
                                      "SHOPC.O00", "SHOPC.O01"}));
  // A name freed by an earlier run is given again to a file that arrives later than a duplicate
  // still waiting: the moment of arrival decides.
  EXPECT_EQ(Taken({{"SHOPC.ORD", 30}, {"SHOPC.OR0", 20}, {"SHOPC.OR1", 40}}),
            (std::vector<std::string>{"SHOPC.OR0", "SHOPC.ORD", "SHOPC.OR1"}));
}

TEST(ReceivedFilesTest, ASendersBatchesKeepItsOrderWhateverTheirWay) {
  // Batch 7 of 1:100/1 came the long way round and arrived after batch 8; another BBS's file and a
  // plain name sit between them.
  EXPECT_EQ(Taken({{"SHOPC.1-100-1-00000008.ORD", 10},
                   {"SHOPC.ORD", 11},
                   {"SHOPC.1-100-2-00000001.ORD", 12},
                   {"SHOPC.1-100-1-00000007.ORD", 13},
                   {"OTHER.1-100-1-00000006.ORD", 14}}),
            (std::vector<std::string>{"OTHER.1-100-1-00000006.ORD",
                                      "SHOPC.1-100-1-00000007.ORD", "SHOPC.ORD",
                                      "SHOPC.1-100-2-00000001.ORD",
                                      "SHOPC.1-100-1-00000008.ORD"}));
}

TEST(ListInboundTest, AFileWrittenLaterArrivedLater) {
  testing::TempFolder folder;
  testing::WriteFile(folder.path() + "/SHOPC.OR0", "first");
  // The status change time of a file system ticks in jiffies.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  testing::WriteFile(folder.path() + "/SHOPC.ORD", "second");
  platform::Result<std::vector<InboundFile>> listing = ListInbound(platform::DosPath(folder.path()));
  ASSERT_TRUE(listing);
  EXPECT_EQ(Taken(*listing), (std::vector<std::string>{"SHOPC.OR0", "SHOPC.ORD"}));
}

}  // namespace
}  // namespace postrel
