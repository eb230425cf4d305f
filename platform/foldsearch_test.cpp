#include "platform/foldsearch.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/text.h"

namespace platform {
namespace {

constexpr size_t npos = FoldedSearch::npos;

TEST(FoldedSearchTest, FindsTheWordWhereBothUpperCasedAgree) {
  struct Case {
    std::string_view text, word;
    size_t from, found;
  } cases[] = {
      {"A Red Kite", "KITE", 0, 6},
      {"A Red Kite", "kite", 0, 6},
      {"a red kite", "RED K", 0, 2},
      {"kites and KITES", "KITES", 1, 10},  // from a later place
      {"kites", "KITES", 1, npos},
      {"kite", "KITES", 0, npos},  // longer than the text
      {"kite", "", 2, 2},          // an empty word is found where the search starts
      {"kite", "K", 5, npos},      // past the end
      {"", "", 0, 0},
      // Only a..z have a case: bytes 0x20 apart that are no letters are different bytes.
      {"one`s", "ONE@S", 0, npos},
      {"one@s", "ONE@S", 0, 0},
      {"{x}", "[X]", 0, npos},
      {"~", "^", 0, npos},
      // The PC's accented letters keep their case (0x82 is e acute, 0x90 E acute, 0xA2 o acute).
      {"caf\x82", "CAF\x90", 0, npos},
      {"caf\x82", "CAF\x82", 0, 0},
      {"caf\xA2", "CAF\x82", 0, npos},
      // Zero bytes and blanks are bytes like any other.
      {std::string_view("\0\0 a\0", 5), std::string_view("\0 A", 3), 0, 1},
      {"eeeeeE", "EE", 3, 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FoldedSearch(c.word).Find(c.text, c.from), c.found)
        << "'" << c.word << "' in '" << c.text << "' from " << c.from;
  }
}

// The vector blocks cover a text in pieces and the places left at the end one by one: a word at
// any place is found there and a word that differs in one byte nowhere, for words whose tested
// bytes lie at either end or inside.
TEST(FoldedSearchTest, EveryPlaceOfALongTextIsSearched) {
  const std::string background(200, '.');
  for (std::string word : {"Q", "QZ", "TELESCOPE", "zeppelin airship of old", "A.A"}) {
    const FoldedSearch search(word);
    for (size_t place = 0; place + word.size() <= background.size(); ++place) {
      std::string text = background;
      text.replace(place, word.size(), UpperCase(word));
      EXPECT_EQ(search.Find(text), place) << word << " at " << place;
      EXPECT_EQ(search.Find(text, place + 1), npos) << word << " at " << place;
      for (size_t changed = 0; changed < word.size(); ++changed) {
        std::string nearMiss = text;
        nearMiss[place + changed] = '#';
        EXPECT_EQ(search.Find(nearMiss), npos) << word << " at " << place << ", #" << changed;
      }
    }
  }
}

}  // namespace
}  // namespace platform
