/*
 * Checks the record's text and parser, the version numbering, and the ways of digesting a store.
 * The digests are compared with each other and not with fixed values, so these tests show that the
 * routes agree and not which hash they use. Two of them write a real archive in a temporary
 * folder, while the last one calls the packing observer by hand.
 */
#include "netmail/postrel/versions.h"

#include <gtest/gtest.h>

#include "netmail/postrel/postrel_testing.h"
#include "platform/zipwriter.h"

namespace postrel {
namespace {

using namespace postrel::testing;
using platform::ArchiveEntry;
using platform::WriteArchive;

TEST(StoreVersionsTest, WrittenAndReadBackAndADamagedFileIsNoKnowledge) {
  const StoreVersions versions{"1:374/14.0", {{100, 0xfeed}, {101, 0xbeef}}};
  const std::string text = StoreVersionsText(versions);
  // The exact text is pinned, CR LF line ends and zero padding included, because other records on
  // disk must stay readable.
  EXPECT_EQ(text, "HOME 1:374/14.0\r\nSENT 100 000000000000feed\r\nSENT 101 000000000000beef\r\n");
  std::optional<StoreVersions> again = ParseStoreVersions(text);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->Latest(), 101u);
  EXPECT_TRUE(again->SentDigest(0xfeed));
  EXPECT_FALSE(again->SentDigest(0xf00d));
  // In turn: an empty text, a text without its HOME line, a version and digest that are not
  // numbers, and a digest of 4 digits where 16 are required.
  for (const char* damaged : {"", "SENT 100 000000000000feed\r\n", "HOME 1:374/14.0\r\nSENT x y\r\n",
                              "HOME 1:374/14.0\r\nSENT 100 feed\r\n"}) {
    EXPECT_FALSE(ParseStoreVersions(damaged)) << damaged;
  }
}

TEST(NextVersionTest, TheClocksSecondsOrPastTheLastVersionWhateverTheClockSays) {
  EXPECT_EQ(NextVersion(std::nullopt, 1000), 1000u);
  const StoreVersions held{"1:374/14.0", {{5000, 0}}};
  EXPECT_EQ(NextVersion(held, 9000), 9000u);
  EXPECT_EQ(NextVersion(held, 5000), 5001u) << "twice in one second";
  // The clock is then 5000 - 10800 = -5800, which counts as 1, so the held version decides: 5000 +
  // 1.
  EXPECT_EQ(NextVersion(held, 5000 - 3 * 3600), 5001u) << "a clock set back three hours";
}

TEST(DigestTest, AnArchivesStoresDigestAsTheirUnpackedFilesDo) {
  TempFolder folder;
  WriteFile(folder.path() + "/inf", "registry");
  WriteFile(folder.path() + "/str", "store");
  WriteFile(folder.path() + "/dpt", std::string(200000, 'p'));  // more than one piece
  const std::string archive = folder.path() + "/a.ILL";
  // The entries of SHOP1 are packed out of name order, so the digest matches below only if both
  // sides sort them.
  ASSERT_TRUE(WriteArchive(archive, {{"SEENBY.DAT", "", "1\r\n2\r\n3\r\n0\r\n"},
                                     {"SHOP1.STR", folder.path() + "/str", ""},
                                     {"SHOP1.INF", folder.path() + "/inf", ""},
                                     {"SHOP1.DPT", folder.path() + "/dpt", ""},
                                     {"OTHER.STR", "", "store"}}));
  Result<std::map<std::string, uint64_t>> digests = StoreDigestsOfArchive(archive);
  ASSERT_TRUE(digests);
  // SHOP1 and OTHER; SEENBY.DAT makes no store.
  ASSERT_EQ(digests->size(), 2u);
  // Another order than in the archive, and one name in lower case: neither may change the digest.
  Result<uint64_t> files = DigestOfFiles({{"shop1.dpt", folder.path() + "/dpt"},
                                          {"SHOP1.INF", folder.path() + "/inf"},
                                          {"SHOP1.STR", folder.path() + "/str"}});
  ASSERT_TRUE(files);
  EXPECT_EQ(digests->at("SHOP1"), *files);
  // Bytes moved from one file to the other change it.
  WriteFile(folder.path() + "/inf", "registrys");
  // The two files still have 13 bytes together, but their lengths go from 8 and 5 to 9 and 4, and
  // the lengths are part of the digest.
  WriteFile(folder.path() + "/str", "tore");
  EXPECT_NE(*DigestOfFiles({{"SHOP1.DPT", folder.path() + "/dpt"},
                            {"SHOP1.INF", folder.path() + "/inf"},
                            {"SHOP1.STR", folder.path() + "/str"}}),
            *files);
}

// The digests taken while packing are those read back from the archive, for a store held whole
// and for one too large to hold, which is read back.
TEST(DigestTest, DigestsTakenWhilePackingAreThoseOfTheArchive) {
  TempFolder folder;
  WriteFile(folder.path() + "/inf", "registry");
  WriteFile(folder.path() + "/str", "store");
  WriteFile(folder.path() + "/dpt", std::string(200000, 'p'));
  // One byte over the limit by itself, so BIG is given up while packing and has to come from the
  // archive.
  WriteFile(folder.path() + "/large", std::string(PackedStoreDigests::kHeldPerStore + 1, 'q'));
  const std::vector<ArchiveEntry> entries{{"SEENBY.DAT", "", "1\r\n2\r\n3\r\n0\r\n"},
                                          {"SHOP1.STR", folder.path() + "/str", ""},
                                          {"SHOP1.INF", folder.path() + "/inf", ""},
                                          {"SHOP1.DPT", folder.path() + "/dpt", ""},
                                          {"BIG.INF", folder.path() + "/inf", ""},
                                          {"BIG.DPT", folder.path() + "/large", ""},
                                          {"OTHER.STR", "", "store"}};
  const std::string archive = folder.path() + "/a.ILL";
  // Built from the same list that is packed, since the callbacks name entries by their place in
  // it.
  PackedStoreDigests packed(entries);
  ASSERT_TRUE(WriteArchive(archive, entries, &packed));
  Result<std::map<std::string, uint64_t>> taken = packed.Digests(archive);
  Result<std::map<std::string, uint64_t>> readBack = StoreDigestsOfArchive(archive);
  ASSERT_TRUE(taken);
  ASSERT_TRUE(readBack);
  // SHOP1 and OTHER compare bytes seen while packing with bytes read back; for BIG both sides come
  // from the archive, which checks that the gap is filled.
  EXPECT_EQ(*taken, *readBack);
  EXPECT_EQ(taken->size(), 3u);
}

// An entry read a second time counts with the bytes of its last reading only.
TEST(DigestTest, AnEntryReadAgainCountsOnce) {
  const std::vector<ArchiveEntry> entries{{"SHOP1.STR", "", "store"}, {"SHOP1.INF", "", "inf"}};
  PackedStoreDigests once(entries);
  PackedStoreDigests twice(entries);
  for (PackedStoreDigests* digests : {&once, &twice}) {
    digests->Begin(0);
    digests->Bytes(0, "st");
    // The reading breaks off after "st" and starts again. If the second Begin kept the old bytes,
    // the entry would count as "ststore", 7 bytes instead of 5.
    if (digests == &twice) {
      digests->Begin(0);
      digests->Bytes(0, "st");
    }
    digests->Bytes(0, "ore");
    digests->End(0);
    digests->Begin(1);
    digests->Bytes(1, "inf");
    digests->End(1);
  }
  // No archive exists at this path, so the call succeeds only because the one store was digested
  // from its bytes and nothing is read back.
  Result<std::map<std::string, uint64_t>> a = once.Digests("/nonexistent");
  Result<std::map<std::string, uint64_t>> b = twice.Digests("/nonexistent");
  ASSERT_TRUE(a);
  ASSERT_TRUE(b);
  EXPECT_EQ(*a, *b);
}

}  // namespace
}  // namespace postrel
