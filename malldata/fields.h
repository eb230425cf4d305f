// Fixed-width texts, flags, little-endian numbers and CR LF lines: the pieces every mall record
// and text file is made of. Records are packed and read byte by byte, never through a struct.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dosfs.h"
#include "platform/littleendian.h"
#include "platform/status.h"

namespace malldata {

using platform::DosPath;
using platform::Failure;
using platform::Result;
using platform::Status;

// A flag byte counts as yes when it is "Y" after upper-casing.
bool FlagIsYes(char flag);

// A text from a mall file as a terminal may be given it. Store, product and registry files come
// from other BBSes: an ESC in one would move the caller's cursor, clear the screen or make the
// terminal answer as if the caller typed. Every control byte (0-31 and 127) shows as a harmless
// character instead: NUL, the padding of some writers, as a blank, any other as ".". Colour
// markup characters and the PC's characters 128-255 stay as stored.
std::string TerminalSafe(std::string_view text);
// Whether `text` holds a control byte that TerminalSafe replaces.
bool HoldsControlBytes(std::string_view text);

// `width` bytes at `offset`.
std::string GetText(std::string_view record, size_t offset, size_t width);
// `text` fitted to `width` and stored at `offset`.
void PutText(std::string& record, size_t offset, size_t width, std::string_view text);

// The two directions of a record's field list: a record type lists its fields once, as calls
// io.Text(offset, width, member), io.Flag(offset, member), io.Double(offset, member) and
// io.Int16(offset, member), and the same list both writes and reads the bytes.
class RecordWriter {
 public:
  explicit RecordWriter(std::string& record) : record_(record) {}
  void Text(size_t offset, size_t width, std::string_view text) {
    PutText(record_, offset, width, text);
  }
  void Flag(size_t offset, char flag) { record_[offset] = flag; }
  void Double(size_t offset, double value) { platform::PutDouble(record_, offset, value); }
  void Int16(size_t offset, int16_t value) { platform::PutInt16(record_, offset, value); }

 private:
  std::string& record_;
};

// Reads the fields out of record bytes the caller has checked to be long enough.
class RecordReader {
 public:
  explicit RecordReader(std::string_view record) : record_(record) {}
  void Text(size_t offset, size_t width, std::string& text) {
    text = GetText(record_, offset, width);
  }
  void Flag(size_t offset, char& flag) { flag = record_[offset]; }
  void Double(size_t offset, double& value) { value = platform::GetDouble(record_, offset); }
  void Int16(size_t offset, int16_t& value) { value = platform::GetInt16(record_, offset); }

 private:
  std::string_view record_;
};

// The lines of a text file: each ended by CR LF, LF or CR; a last line without an end counts.
std::vector<std::string> SplitLines(std::string_view text);
// The lines of an existing text file (any case on disk), split as SplitLines does.
Result<std::vector<std::string>> ReadTextLines(const DosPath& path,
                                               int64_t limit = 16 * 1024 * 1024);
// `lines` each followed by CR LF.
std::string JoinLines(const std::vector<std::string>& lines);

// The number of fixed-size records of a file of `length` bytes: length / size rounded to the
// nearest whole number, a half to the even one.
int64_t RecordCount(int64_t length, int64_t recordSize);

}  // namespace malldata
