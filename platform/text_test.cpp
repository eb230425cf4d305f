/*
 * Runs the text helpers over tables of inputs and expected results, with most of the weight on the
 * edges: empty and all-blank texts, bytes beside the a..z range, embedded NULs, width 0, and
 * numbers that do not fit two digits.
 */
#include "platform/text.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(TextTest, BlanksAndCase) {
  struct Case {
    std::string_view text;
    std::string trimmed, trimmedRight, upper;
  };
  // The last row gives its lengths explicitly because a NUL would otherwise end the literal; it
  // shows that the helpers go by length and carry a NUL through.
  const Case cases[] = {
      {"", "", "", ""},
      {"   ", "", "", "   "},
      {"  Main St  ", "Main St", "  Main St", "  MAIN ST  "},
      {"abc", "abc", "abc", "ABC"},
      // A tab is no blank: a configuration or drop-file line keeps it.
      {"\tname\t", "\tname\t", "\tname\t", "\tNAME\t"},
      // Only a..z change case; the PC's accented letters (0x82 is e acute) stay as they are.
      {"caf\x82 z{", "caf\x82 z{", "caf\x82 z{", "CAF\x82 Z{"},
      {std::string_view("a\0b ", 4), std::string("a\0b", 3), std::string("a\0b", 3),
       std::string("A\0B ", 4)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Trim(c.text), c.trimmed) << c.text;
    EXPECT_EQ(TrimRight(c.text), c.trimmedRight) << c.text;
    EXPECT_EQ(UpperCase(c.text), c.upper) << c.text;
  }
  EXPECT_EQ(UpperCaseChar('q'), 'Q');
  // The backquote is the character just before 'a', as '{' in the table is the one just after 'z':
  // both ends of the range are checked.
  EXPECT_EQ(UpperCaseChar('`'), '`');
  EXPECT_EQ(UpperCaseChar('\xA0'), '\xA0');  // a acute stays
}

TEST(TextTest, FitTextCutsOrPadsToTheWidth) {
  EXPECT_EQ(FitText("", 3), "   ");
  EXPECT_EQ(FitText("ab", 4), "ab  ");
  EXPECT_EQ(FitText("abcdef", 4), "abcd");
  EXPECT_EQ(FitText("abc", 0), "");
}

TEST(TextTest, TwoDigitClockAndDateTexts) {
  // 100 and 1994 keep only their last two digits, and -5 wraps round to 95 instead of showing a
  // sign.
  const std::pair<int, const char*> digits[] = {{0, "00"},    {7, "07"},   {59, "59"},
                                                {99, "99"},   {100, "00"}, {1994, "94"},
                                                {2026, "26"}, {-5, "95"}};
  for (auto [value, text] : digits) EXPECT_EQ(TwoDigits(value), text) << value;

  struct Case {
    DateTime when;
    const char *clock, *time, *date, *shortDate;
  };
  // The fields run year, month, day, hour, minute, second, hundredths. Year 999 checks the padding
  // of the century: 999 / 100 is 9, written "09", which makes "0999".
  const Case cases[] = {
      {{2026, 12, 24, 13, 5, 9, 0}, "13:05", "13:05:09", "12-24-2026", "12-24-26"},
      {{1994, 1, 1, 0, 0, 0, 0}, "00:00", "00:00:00", "01-01-1994", "01-01-94"},
      {{2000, 2, 29, 23, 59, 59, 99}, "23:59", "23:59:59", "02-29-2000", "02-29-00"},
      {{999, 7, 4, 9, 30, 0, 0}, "09:30", "09:30:00", "07-04-0999", "07-04-99"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ClockText(c.when), c.clock);
    EXPECT_EQ(TimeText(c.when), c.time);
    EXPECT_EQ(DateText(c.when), c.date);
    EXPECT_EQ(ShortDateText(c.when), c.shortDate);
  }
}

}  // namespace
}  // namespace platform
