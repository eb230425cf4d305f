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
    UnsignedWord(offset, static_cast<uint16_t>(std::clamp<int32_t>(
                             value, std::numeric_limits<int16_t>::min(),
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
// lists the fields it reads and writes the same way once, as io.Text(offset, width, field),
// io.Byte(offset, field) and io.Word(offset, field).
class RecordReader {
 public:
  explicit RecordReader(std::string_view record) : record_(record) {}
  // Blanks at the ends removed.
  void Text(size_t offset, size_t width, std::string& field) {
    field = TrimmedField(record_, offset, width);
  }
  template <class Number>
  void Byte(size_t offset, Number& field) {
    field = dropfiles::Byte(record_, offset);
  }
  template <class Number>
  void Word(size_t offset, Number& field) {
    field = platform::GetInt16(record_, offset);
  }

 private:
  std::string_view record_;
};

class RecordWriter {
 public:
  explicit RecordWriter(Record& record) : record_(record) {}
  void Text(size_t offset, size_t width, std::string_view field) { record_.Text(offset, width, field); }
  void Byte(size_t offset, int32_t field) { record_.ByteOf(offset, field); }
  void Word(size_t offset, int32_t field) { record_.Word(offset, field); }

 private:
  Record& record_;
};

}  // namespace portico::dropfiles
