/*
 * Checks the byte layout and the edge behaviour of the Put and Get helpers. The first two tests
 * write a number between filler bytes, compare the whole record and read the number back, so a
 * wrong byte order, a wrong width or a touched neighbour shows up. The last test uses records too
 * short for the number and offsets past their end.
 */
#include "platform/littleendian.h"

#include <cmath>

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(LittleEndianTest, NumbersAtTheirOffsetsLowByteFirst) {
  struct Case {
    int32_t value;
    std::string int16Bytes;  // empty: the value does not fit 16 bits
    std::string int32Bytes;
  };
  using namespace std::string_literals;
  // The s suffix keeps the zero bytes, at which a plain C string would end. -32768 is 0xFFFF8000
  // in 32 bits, hence 00 80 FF FF.
  const Case cases[] = {
      {0, "\x00\x00"s, "\x00\x00\x00\x00"s},      {1, "\x01\x00"s, "\x01\x00\x00\x00"s},
      {0x1234, "\x34\x12"s, "\x34\x12\x00\x00"s}, {-1, "\xFF\xFF"s, "\xFF\xFF\xFF\xFF"s},
      {-32768, "\x00\x80"s, "\x00\x80\xFF\xFF"s}, {32767, "\xFF\x7F"s, "\xFF\x7F\x00\x00"s},
      {0x12345678, ""s, "\x78\x56\x34\x12"s},     {-2147483647 - 1, ""s, "\x00\x00\x00\x80"s},
  };
  for (const Case& c : cases) {
    if (!c.int16Bytes.empty()) {
      std::string record = "ab??cd";
      PutInt16(record, 2, static_cast<int16_t>(c.value));
      EXPECT_EQ(record, "ab" + c.int16Bytes + "cd") << c.value;
      EXPECT_EQ(GetInt16(record, 2), c.value);
      EXPECT_EQ(GetUint16(record, 2), static_cast<uint16_t>(c.value));
    }
    std::string record = "a????b";
    PutInt32(record, 1, c.value);
    EXPECT_EQ(record, "a" + c.int32Bytes + "b") << c.value;
    EXPECT_EQ(GetInt32(record, 1), c.value);
  }
  std::string word = "  ";
  PutUint16(word, 0, 0xFFFE);
  EXPECT_EQ(GetUint16(word, 0), 0xFFFE);
  EXPECT_EQ(GetInt16(word, 0), -2);
}

TEST(LittleEndianTest, DoublesAreIeeeBinary64LowByteFirst) {
  using namespace std::string_literals;
  const std::pair<double, std::string> cases[] = {
      {1.0, "\x00\x00\x00\x00\x00\x00\xF0\x3F"s},
      {-2.5, "\x00\x00\x00\x00\x00\x00\x04\xC0"s},
      {0.07, "\xEC\x51\xB8\x1E\x85\xEB\xB1\x3F"s},
      {2449354.0, "\x00\x00\x00\x00\xE5\xAF\x42\x41"s},  // 1 Jan 1994 as a day number
  };
  for (const auto& [value, bytes] : cases) {
    // One byte more than a double, so the blank at index 0 must survive the write at offset 1.
    std::string record(9, ' ');
    PutDouble(record, 1, value);
    EXPECT_EQ(record, " " + bytes) << value;
    EXPECT_EQ(GetDouble(record, 1), value);
  }
  std::string record(8, '\0');
  PutDouble(record, 0, std::nan(""));
  // A NaN is unequal even to itself, so EXPECT_EQ could not check this.
  EXPECT_TRUE(std::isnan(GetDouble(record, 0)));
}

TEST(LittleEndianTest, ShortRecordsReadZeroesAndDropWritesPastTheEnd) {
  using namespace std::string_literals;
  const std::string shortRecord = "\x34\x12\x56";
  EXPECT_EQ(GetInt16(shortRecord, 2), 0x56);
  EXPECT_EQ(GetInt16(shortRecord, 3), 0);
  EXPECT_EQ(GetInt32(shortRecord, 0), 0x561234);
  EXPECT_EQ(GetDouble("", 0), 0.0);
  // npos is the largest size_t, so offset + 1 wraps to 0; a read that let it wrap would take 0x34
  // as the high byte and return 0x3400.
  EXPECT_EQ(GetUint16(shortRecord, std::string::npos), 0);

  std::string record = "abc";
  // The low byte 0x41 ('A') lands at index 2; 0x42 would need index 3, so it is dropped and the
  // string does not grow.
  PutInt16(record, 2, 0x4241);
  EXPECT_EQ(record, "abA");
  PutInt32(record, 7, -1);
  EXPECT_EQ(record, "abA");
  PutDouble(record, 1, 1.0);
  EXPECT_EQ(record, std::string("a\0\0", 3));
  PutUint16(record, std::string::npos, 0x4142);
  EXPECT_EQ(record, std::string("a\0\0", 3));
}

}  // namespace
}  // namespace platform
