// Finding a word in a large text without regard to the case of a..z, as the mall's searches
// compare after upper-casing (UpperCaseChar): at every place two of the word's rarest bytes are
// compared by vector instructions, many places at once, and only where both agree is the word
// compared in full, so each byte of the text is looked at about twice and never copied.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

class FoldedSearch {
 public:
  // The word is found where the text, upper-cased, holds the word upper-cased.
  explicit FoldedSearch(std::string_view word);

  size_t size() const { return upper_.size(); }
  // The first place at or after `from` where `text` holds the word; npos when there is none (or
  // `from` is past the end). An empty word is found at `from`.
  size_t Find(std::string_view text, size_t from = 0) const;

  static constexpr size_t npos = std::string_view::npos;

 private:
  bool MatchesAt(const char* place) const;

  std::string upper_;
  // The two bytes tested at every place, at their offsets in the word: the two the mall's texts
  // hold least often. `fold` is 0x20 for a letter, so that (byte | fold) == (wanted | fold) takes
  // either case, and 0 for any other byte.
  struct Probe {
    size_t offset = 0;
    unsigned char wanted = 0, fold = 0;
  };
  Probe rarest_, nextRarest_;  // the rarest byte, and the rarest at another offset
};

}  // namespace platform
