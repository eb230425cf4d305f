#include "platform/cp437.h"

#include <set>

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(Cp437Test, EveryByteHasOneCharacterAndComesBack) {
  std::set<char32_t> seen;
  for (int byte = 0; byte < 256; ++byte) {
    const char32_t ch = Cp437ToUnicode(static_cast<uint8_t>(byte));
    EXPECT_TRUE(seen.insert(ch).second)
        << "byte " << byte << " shares U+" << std::hex << uint32_t{ch};
    EXPECT_EQ(UnicodeToCp437(ch), byte) << byte;
  }
}

TEST(Cp437Test, ThePcGlyphs) {
  const std::pair<uint8_t, char32_t> cases[] = {
      {0x00, 0x0000}, {0x01, 0x263A},  // the control bytes are their graphic forms: smiley
      {0x07, 0x2022}, {0x0D, 0x266A},  // bullet, note
      {0x1B, 0x2190}, {0x1F, 0x25BC},  // left arrow, down triangle
      {0x20, U' '},   {'A', U'A'},    {0x7E, U'~'},   {0x7F, 0x2302},  // house
      {0x80, 0x00C7}, {0x82, 0x00E9},                                  // C cedilla, e acute
      {0x9E, 0x20A7}, {0x9F, 0x0192},                                  // peseta, florin
      {0xB0, 0x2591}, {0xB3, 0x2502},                                  // light shade, box vertical
      {0xC9, 0x2554}, {0xCD, 0x2550}, {0xBB, 0x2557},  // double box corners and line
      {0xDB, 0x2588}, {0xE1, 0x00DF},                  // full block, sharp s
      {0xE3, 0x03C0}, {0xFA, 0x00B7},                  // pi, middle dot
      {0xFE, 0x25A0}, {0xFF, 0x00A0},                  // square, no-break space
  };
  for (auto [byte, ch] : cases) EXPECT_EQ(Cp437ToUnicode(byte), ch) << int{byte};
}

TEST(Cp437Test, CharactersWithoutAByte) {
  for (char32_t ch : {char32_t{0x20AC}, char32_t{0x00E3}, char32_t{0x1F600}, char32_t{0x0080}})
    EXPECT_EQ(UnicodeToCp437(ch), -1) << std::hex << uint32_t{ch};
}

TEST(Cp437Test, TheNearestFormOfACharacterWithoutAByte) {
  struct Case {
    char32_t ch;
    int byte;
  } cases[] = {
      {U'\u00E9', 0x82},  // é has a byte of its own
      {U'\u010D', 'c'},  {U'\u0141', 'L'}, {U'\u0151', 'o'},  {U'\u00E3', 'a'},
      {U'\u00D8', 'O'},  {U'\u201C', '"'}, {U'\u2019', '\''}, {U'\u2014', '-'},
      {U'\u00A0', 0xFF},  {U'\u20AC', -1},  {U'\u4E2D', -1},   {char32_t{0x1F600}, -1},
      {U'A', 'A'},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UnicodeToNearestCp437(c.ch), c.byte) << std::hex << uint32_t{c.ch};
  }
}

TEST(Cp437Test, Utf8OfPcTexts) {
  EXPECT_EQ(Cp437ToUtf8(""), "");
  EXPECT_EQ(Cp437ToUtf8("Caf\x82"), "Caf\u00e9");
  EXPECT_EQ(Cp437ToUtf8("\xC9\xCD\xBB"), "\u2554\u2550\u2557");
  EXPECT_EQ(Cp437ToUtf8("\x01\x7F"), "\u263A\u2302");

  // One to four bytes, by the size of the character.
  const std::pair<char32_t, std::string> cases[] = {
      {U'A', "A"},
      {0x00E9, "\xC3\xA9"},
      {0x2554, "\xE2\x95\x94"},
      {0x1F600, "\xF0\x9F\x98\x80"},
  };
  for (const auto& [ch, bytes] : cases) {
    std::string out = "x";
    AppendUtf8(out, ch);
    EXPECT_EQ(out, "x" + bytes);
  }
}

}  // namespace
}  // namespace platform
