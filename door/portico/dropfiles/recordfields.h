// The binary drop-file records (PCBOARD.SYS, the PCBoard user file, USERS.SYS): little-endian
// fields read out of the bytes as read, and a record rewritten from its carried copy.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "door/portico/callerrecord.h"
#include "platform/littleendian.h"
#include "platform/text.h"

namespace portico::dropfiles {

// Fields of a record as read (the numbers are platform/littleendian.h's); a field beyond the
// end of a short record is 0 or empty.
inline uint8_t Byte(std::string_view record, size_t offset) {
  return offset < record.size() ? static_cast<uint8_t>(record[offset]) : 0;
}
inline std::string Field(std::string_view record, size_t offset, size_t size) {
  if (offset >= record.size()) return {};
  return std::string(record.substr(offset, size));
}
inline std::string TrimmedField(std::string_view record, size_t offset, size_t size) {
  return platform::Trim(Field(record, offset, size));
}
// USERS.SYS pads its texts with NULs: they count as blanks.
inline std::string ZeroPaddedField(std::string_view record, size_t offset, size_t size) {
  std::string text = Field(record, offset, size);
  for (char& ch : text) {
    if (ch == '\0') ch = ' ';
  }
  return platform::Trim(text);
}

// A binary record being rewritten from its carried copy (blanks where nothing was carried).
class Record {
 public:
  Record(const CallerRecord& caller, const char* name, size_t size) {
    auto it = caller.carriedRecords.find(name);
    if (it != caller.carriedRecords.end()) bytes_.assign(it->second.begin(), it->second.end());
    bytes_.resize(size, ' ');
  }
  // A text padded with blanks or cut to the width.
  void Text(size_t offset, size_t width, std::string_view text) {
    bytes_.replace(offset, width, platform::FitText(text, width));
  }
  void Byte(size_t offset, uint8_t value) { bytes_[offset] = static_cast<char>(value); }
  // A level or count kept in one byte.
  void ByteOf(size_t offset, int32_t value) {
    Byte(offset, static_cast<uint8_t>(std::clamp(value, 0, 255)));
  }
  // A signed 16-bit number, kept at its limit when it does not fit.
  void Word(size_t offset, int32_t value) {
    UnsignedWord(offset, static_cast<uint16_t>(
                             std::clamp<int32_t>(value, std::numeric_limits<int16_t>::min(),
                                                 std::numeric_limits<int16_t>::max())));
  }
  void UnsignedWord(size_t offset, uint16_t word) { platform::PutUint16(bytes_, offset, word); }
  // "-1" for yes, " 0" for no.
  void Flag(size_t offset, bool yes) { Text(offset, 2, yes ? "-1" : " 0"); }
  std::string_view At(size_t offset, size_t size) const {
    return std::string_view(bytes_).substr(offset, size);
  }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

// The two directions of a record's field list, as textfields.h has them for lines: a record
// lists its fields once, as io.Text(offset, width, field), io.Byte(offset, field),
// io.Word(offset, field), ..., and the same list reads the record and writes it back. A "Kept"
// field is read into the caller but written back as it was read: the carried copy holds it.
// Fields that read and write differently are code of the format beside its list.
class RecordReader {
 public:
  // USERS.SYS pads its texts with NULs (kZeros); the PCBoard records pad with blanks.
  enum class Padding { kBlanks, kZeros };
  explicit RecordReader(std::string_view record, Padding padding = Padding::kBlanks)
      : record_(record), padding_(padding) {}
  // Padding at the ends removed.
  void Text(size_t offset, size_t width, std::string& field) {
    field = padding_ == Padding::kZeros ? ZeroPaddedField(record_, offset, width)
                                        : TrimmedField(record_, offset, width);
  }
  template <class Number>
  void Byte(size_t offset, Number& field) {
    field = dropfiles::Byte(record_, offset);
  }
  template <class Number>
  void Word(size_t offset, Number& field) {
    field = platform::GetInt16(record_, offset);
  }
  // "-1" is yes (-1 or true), anything else no.
  template <class Yes>
  void Flag(size_t offset, Yes& field) {
    field = static_cast<Yes>(Field(record_, offset, 2) == "-1" ? -1 : 0);
  }
  // One character; a blank is none (empty).
  void Character(size_t offset, std::string& field) {
    const std::string text = Field(record_, offset, 1);
    field = text == " " ? std::string() : text;
  }
  void KeptText(size_t offset, size_t width, std::string& field) { Text(offset, width, field); }
  template <class Number>
  void KeptByte(size_t offset, Number& field) {
    Byte(offset, field);
  }
  template <class Number>
  void KeptWord(size_t offset, Number& field) {
    Word(offset, field);
  }
  template <class Number>
  void KeptLong(size_t offset, Number& field) {
    field = platform::GetInt32(record_, offset);
  }

 private:
  std::string_view record_;
  Padding padding_;
};

class RecordWriter {
 public:
  explicit RecordWriter(Record& record) : record_(record) {}
  void Text(size_t offset, size_t width, std::string_view field) {
    record_.Text(offset, width, field);
  }
  void Byte(size_t offset, int32_t field) { record_.ByteOf(offset, field); }
  void Word(size_t offset, int32_t field) { record_.Word(offset, field); }
  void Flag(size_t offset, int32_t field) { record_.Flag(offset, field != 0); }
  // No character is a blank.
  void Character(size_t offset, std::string_view field) {
    record_.Text(offset, 1, field.empty() ? std::string_view(" ") : field.substr(0, 1));
  }
  void KeptText(size_t, size_t, std::string_view) {}
  void KeptByte(size_t, int32_t) {}
  void KeptWord(size_t, int32_t) {}
  void KeptLong(size_t, int32_t) {}

 private:
  Record& record_;
};

}  // namespace portico::dropfiles
