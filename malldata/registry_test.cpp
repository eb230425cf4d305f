#include "malldata/registry.h"

#include <sys/stat.h>

#include "malldata/malldata_testing.h"

namespace malldata {
namespace {

using testing::Bytes;

constexpr std::string_view kKey = kDefaultScrambleKey;

class RegistryTest : public testing::MallDirTest {
 protected:
  RegistryRecord Shop1() {
    return RegistryRecord{"1", "374", "14", "0", "Springfield, IL", "SHOP1", "secret", "Ann Lee"};
  }
};

TEST_F(RegistryTest, ScrambledPasswordBytesWithTheDefaultKey) {
  // "secret" XOR "Mq7#vM" XOR 0x80, worked out by hand.
  EXPECT_EQ(scramblePassword("secret", kKey), Bytes({0xBE, 0x94, 0xD4, 0xD1, 0x93, 0xB9}));
  for (const std::string& text : {std::string(), std::string("a"), std::string("abcde"),
                                  std::string("abcdef"), std::string("Pass Word 12")}) {
    std::string scrambled = scramblePassword(text, kKey);
    EXPECT_EQ(scrambled.size(), text.size());
    for (char c : scrambled) EXPECT_TRUE(static_cast<unsigned char>(c) >= 0x80);
    EXPECT_EQ(scramblePassword(scrambled, kKey), text);
  }
}

TEST_F(RegistryTest, KeyComesFromTheSettingWhenUsable) {
  struct Case {
    const char* setting;
    std::string_view key;
    bool problem;
  } cases[] = {{"", kDefaultScrambleKey, false},
               {"ABCDE", "ABCDE", false},
               {"TOOLONG", kDefaultScrambleKey, true},
               {"ABCD", kDefaultScrambleKey, true},
               {"AB\tDE", kDefaultScrambleKey, true},
               {"AB\xC3"
                "DE",
                kDefaultScrambleKey, true}};
  for (const Case& c : cases) {
    platform::Settings settings;
    settings.scrambleKey = c.setting;
    EXPECT_EQ(ScrambleKey(settings), c.key) << c.setting;
    EXPECT_EQ(ScrambleKeyProblem(settings).has_value(), c.problem) << c.setting;
  }
  EXPECT_EQ(scramblePassword("A", "ABCDE"), Bytes({0x80}));
  // A file written with one key reads back with it, and not with another.
  ASSERT_TRUE(WriteRegistryFile(In("SHOP1.INF"), Shop1(), "ABCDE").ok());
  EXPECT_EQ(ReadRegistryFile(In("SHOP1.INF"), "ABCDE")->password, "secret");
  EXPECT_NE(ReadRegistryFile(In("SHOP1.INF"), kKey)->password, "secret");
  EXPECT_TRUE(*CheckStorePassword(In("SHOP1.INF"), "secret", "ABCDE"));
  EXPECT_FALSE(*CheckStorePassword(In("SHOP1.INF"), "secret", kKey));
}

TEST_F(RegistryTest, FileIsEightCrLfLinesWithTheScrambledPassword) {
  ASSERT_TRUE(WriteRegistryFile(In(RegistryFileName("SHOP1")), Shop1(), kKey).ok());
  std::string expected = "1\r\n374\r\n14\r\n0\r\nSpringfield, IL\r\nSHOP1\r\n" +
                         Bytes({0xBE, 0x94, 0xD4, 0xD1, 0x93, 0xB9}) + "\r\nAnn Lee\r\n";
  EXPECT_EQ(ReadRaw("SHOP1.INF"), expected);
  struct stat st;
  ASSERT_EQ(stat((dir_ + "/SHOP1.INF").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);  // the password is only scrambled

  Result<RegistryRecord> back = ReadRegistryFile(In("shop1.inf"), kKey);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(back->password, "secret");
  EXPECT_EQ(back->location, "Springfield, IL");
  EXPECT_EQ(*ReadStoreLocation(In("SHOP1.INF")), "Springfield, IL");
  EXPECT_EQ(*ReadRoutingAddress(In("SHOP1.INF")), "1:374/14.0");
  EXPECT_EQ(RoutingAddress(*back), "1:374/14.0");
}

TEST_F(RegistryTest, PasswordCheckIgnoresCaseAndTrailingBlanksOnly) {
  RegistryRecord r = Shop1();
  r.password = "secret ";
  ASSERT_TRUE(WriteRegistryFile(In("SHOP1.INF"), r, kKey).ok());
  struct Case {
    const char* typed;
    bool right;
  } cases[] = {{"SECRET", true},   {"secret", true}, {"Secret   ", true},
               {" secret", false}, {"secre", false}, {"", false}};
  for (const Case& c : cases)
    EXPECT_EQ(*CheckStorePassword(In("shop1.INF"), c.typed, kKey), c.right) << c.typed;
}

TEST_F(RegistryTest, ShortOrMissingRegistryFilesAreFailures) {
  WriteRaw("FOUR.INF", "1\r\n374\r\n14\r\n0\r\n");
  EXPECT_EQ(*ReadRoutingAddress(In("FOUR.INF")), "1:374/14.0");
  EXPECT_EQ(ReadStoreLocation(In("FOUR.INF")).failure().code, platform::failure::kInputPastEnd);
  EXPECT_FALSE(CheckStorePassword(In("FOUR.INF"), "x", kKey).ok());
  EXPECT_FALSE(ReadRegistryFile(In("FOUR.INF"), kKey).ok());
  WriteRaw("EMPTY.INF", "");
  EXPECT_FALSE(ReadRoutingAddress(In("EMPTY.INF")).ok());
  EXPECT_EQ(ReadStoreLocation(In("NONE.INF")).failure().code, platform::failure::kFileNotFound);
}

TEST_F(RegistryTest, RegistrationReplacesTheFileWholeOrNotAtAll) {
  WriteRaw("Shop1.Inf", "old");
  ASSERT_TRUE(WriteRegistryFile(In("SHOP1.INF"), Shop1(), kKey).ok());
  EXPECT_EQ(ReadRaw("Shop1.Inf").substr(0, 3), "1\r\n");

  RegistryRecord broken = Shop1();
  broken.ownerName = "Ann\r\nLee";
  EXPECT_FALSE(WriteRegistryFile(In("SHOP1.INF"), broken, kKey).ok());
  EXPECT_EQ(ReadRaw("Shop1.Inf").substr(0, 3), "1\r\n");  // old file kept whole
  // A password byte that would scramble to a line break is refused, not written.
  broken = Shop1();
  broken.password = std::string(1, static_cast<char>('\r' ^ 'M' ^ 0x80));
  EXPECT_FALSE(RegistryText(broken, kKey).ok());
}

TEST(StoreCodeTest, OneToEightCharactersDosAllowsInAName) {
  for (const char* good : {"SHOP1", "a", "ABCDEFGH", "MY_SHOP", "1", "A-B$~", "shop!"}) {
    EXPECT_TRUE(IsValidStoreCode(good)) << good;
  }
  for (const char* bad : {"", "ABCDEFGHI", "A B", "A.B", "..", "A/B", "A\\B", "C:X", "A*", "A?",
                          "\x01X", "A\"B", "A|B", "A<B", "A+B", "A,B", "A;B", "A=B", "A[B]"}) {
    EXPECT_FALSE(IsValidStoreCode(bad)) << bad;
  }
}

// The owner's programs take a code by one rule and say why one is refused; every code it takes
// names a store of the mall.
TEST(StoreCodeTest, TheOwnersProgramsRuleSaysWhyACodeIsRefused) {
  struct Case {
    const char* code;
    const char* problem;  // a part of the reason; empty: taken
  };
  const Case cases[] = {
      {"SHOP1", ""},
      {"shop!", ""},
      {"A-B$~", ""},
      {"", "store code your sysop gave you"},
      {" SHOP1", "no blanks"},
      {"SHOP1 ", "no blanks"},
      {"SHOP 9", "no blanks"},
      {"ABCDEFGHI", "at most 8"},
      {"A/B", "names no folder"},
      {"C:X", "names no folder"},
      {"A\\B", "names no folder"},
      {"A*", "letters, digits"},
      {"A.B", "letters, digits"},
      {"\x01X", "letters, digits"},
      {"123", "not digits alone"},
      {"-h", "does not start with -"},
  };
  for (const Case& c : cases) {
    const std::string problem = StoreCodeProblem(c.code);
    if (std::string_view(c.problem).empty()) {
      EXPECT_EQ(problem, "") << c.code;
      EXPECT_TRUE(IsMallStoreCode(c.code)) << c.code;
    } else {
      EXPECT_NE(problem.find(c.problem), std::string::npos) << c.code << ": " << problem;
    }
  }
}

TEST(StoreCodeTest, FilesAreNamedByCode) {
  EXPECT_EQ(RegistryFileName("SHOP1"), "SHOP1.INF");
  EXPECT_EQ(StoreFileName("SHOP1"), "SHOP1.STR");
  EXPECT_EQ(ProductFileName("SHOP1"), "SHOP1.DPT");
  EXPECT_EQ(StoreOrderFileName("SHOP1"), "SHOP1.ORD");
  EXPECT_EQ(StoreCodeOfFileName("shop1.str"), "shop1");
  EXPECT_EQ(StoreCodeOfFileName("abc"), "");
  EXPECT_EQ(CartFileName(1), "1.ORD");
  EXPECT_EQ(OrderDownloadFileName(12), "ORDER.12");
}

}  // namespace
}  // namespace malldata
