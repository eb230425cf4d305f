#include "platform/foldsearch.h"

#include <utility>

#include "platform/text.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace platform {

namespace {

// The byte a place must hold, or-ed with the fold, to agree with `upper` (a byte of the word,
// upper-cased): a letter agrees in either case, any other byte only as itself.
unsigned char FoldOf(unsigned char upper) { return upper >= 'A' && upper <= 'Z' ? 0x20 : 0; }

// How often a byte comes in the mall's texts and records, most often first: the blank, the zero
// bytes of the records' numbers, the letters as English uses them, the digits; everything else
// (punctuation, the PC's accented letters) is rare.
int Commonness(unsigned char upper) {
  static constexpr std::string_view kLetters = "ETAOINSHRDLCUMWFGYPBVKJXQZ";
  if (upper == ' ') return 100;
  if (upper == 0) return 99;
  if (const size_t at = kLetters.find(static_cast<char>(upper)); at != std::string_view::npos)
    return 90 - static_cast<int>(at);
  if (upper >= '0' && upper <= '9') return 60;
  return 0;
}

// The two tested bytes at their offsets from a place, for the vector blocks.
struct PairTest {
  size_t firstOffset, secondOffset;
  unsigned char first, firstFold, second, secondFold;
};

#if defined(__x86_64__)
// The places [from, limit) in blocks of the vector width: each place where both tested bytes agree
// goes to `candidate`, which returns true to end the search there. Returns where the blocks
// stopped; the caller tests the places left over one by one.
template <class Candidate>
__attribute__((target("avx2"))) size_t BlocksAvx2(const char* text, size_t from, size_t limit,
                                                  const PairTest& t, Candidate&& candidate) {
  const __m256i firstFold = _mm256_set1_epi8(static_cast<char>(t.firstFold));
  const __m256i first = _mm256_set1_epi8(static_cast<char>(t.first | t.firstFold));
  const __m256i secondFold = _mm256_set1_epi8(static_cast<char>(t.secondFold));
  const __m256i second = _mm256_set1_epi8(static_cast<char>(t.second | t.secondFold));
  size_t at = from;
  for (; at + 32 <= limit; at += 32) {
    const __m256i a =
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + at + t.firstOffset));
    const __m256i b =
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + at + t.secondOffset));
    const __m256i both =
        _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_or_si256(a, firstFold), first),
                         _mm256_cmpeq_epi8(_mm256_or_si256(b, secondFold), second));
    unsigned mask = static_cast<unsigned>(_mm256_movemask_epi8(both));
    while (mask != 0) {
      if (candidate(at + static_cast<size_t>(__builtin_ctz(mask)))) return at;
      mask &= mask - 1;
    }
  }
  return at;
}

// The same with the vector width every x86-64 processor has.
template <class Candidate>
size_t BlocksSse2(const char* text, size_t from, size_t limit, const PairTest& t,
                  Candidate&& candidate) {
  const __m128i firstFold = _mm_set1_epi8(static_cast<char>(t.firstFold));
  const __m128i first = _mm_set1_epi8(static_cast<char>(t.first | t.firstFold));
  const __m128i secondFold = _mm_set1_epi8(static_cast<char>(t.secondFold));
  const __m128i second = _mm_set1_epi8(static_cast<char>(t.second | t.secondFold));
  size_t at = from;
  for (; at + 16 <= limit; at += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at + t.firstOffset));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at + t.secondOffset));
    const __m128i both = _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(a, firstFold), first),
                                       _mm_cmpeq_epi8(_mm_or_si128(b, secondFold), second));
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(both));
    while (mask != 0) {
      if (candidate(at + static_cast<size_t>(__builtin_ctz(mask)))) return at;
      mask &= mask - 1;
    }
  }
  return at;
}

const bool kHaveAvx2 = __builtin_cpu_supports("avx2");
#endif

}  // namespace

FoldedSearch::FoldedSearch(std::string_view word) : upper_(UpperCase(word)) {
  if (upper_.empty()) return;
  // The rarest byte, then the rarest at another offset (a word of one byte tests it twice).
  auto commonness = [&](size_t i) { return Commonness(static_cast<unsigned char>(upper_[i])); };
  size_t rarest = 0;
  for (size_t i = 1; i < upper_.size(); ++i)
    if (commonness(i) < commonness(rarest)) rarest = i;
  size_t nextRarest = rarest == 0 && upper_.size() > 1 ? 1 : 0;
  for (size_t i = 0; i < upper_.size(); ++i)
    if (i != rarest && commonness(i) < commonness(nextRarest)) nextRarest = i;
  for (auto [probe, offset] : {std::pair{&rarest_, rarest}, std::pair{&nextRarest_, nextRarest}}) {
    probe->offset = offset;
    probe->wanted = static_cast<unsigned char>(upper_[offset]);
    probe->fold = FoldOf(probe->wanted);
  }
}

bool FoldedSearch::MatchesAt(const char* place) const {
  for (size_t i = 0; i < upper_.size(); ++i)
    if (UpperCaseChar(place[i]) != upper_[i]) return false;
  return true;
}

size_t FoldedSearch::Find(std::string_view text, size_t from) const {
  if (from > text.size()) return npos;
  if (upper_.empty()) return from;
  if (upper_.size() > text.size() - from) return npos;
  // Every place the word can start at: [from, limit).
  const size_t limit = text.size() - upper_.size() + 1;
  size_t found = npos;
  auto candidate = [&](size_t at) {
    if (!MatchesAt(text.data() + at)) return false;
    found = at;
    return true;
  };
  size_t at = from;
#if defined(__x86_64__)
  // A block of places reads the vector width from each tested byte on, so the blocks stop where
  // those reads would pass the end of the text.
  const PairTest test{rarest_.offset, nextRarest_.offset, rarest_.wanted,
                      rarest_.fold,   nextRarest_.wanted, nextRarest_.fold};
  at = kHaveAvx2 ? BlocksAvx2(text.data(), at, limit, test, candidate)
                 : BlocksSse2(text.data(), at, limit, test, candidate);
  if (found != npos) return found;
#endif
  auto agrees = [&](const Probe& probe, size_t place) {
    const auto byte = static_cast<unsigned char>(text[place + probe.offset]);
    return (byte | probe.fold) == (probe.wanted | probe.fold);
  };
  for (; at < limit; ++at)
    if (agrees(rarest_, at) && agrees(nextRarest_, at) && candidate(at)) return found;
  return npos;
}

}  // namespace platform
