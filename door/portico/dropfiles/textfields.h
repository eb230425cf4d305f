// The text drop files as numbered lines: the lines read (with the numbers that may overflow),
// the lines written back, and the two directions of a format's field list. A text format lists
// the lines that are simply "line n is field f" once, as calls io.Text(n, caller.field),
// io.Number(n, caller.field), io.Carried(n), ..., and the same list reads the file and writes
// it back, so the two cannot drift apart. Lines that read and write differently are code of the
// format beside its list.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "door/portico/callerrecord.h"
#include "door/portico/sessionstate.h"
#include "platform/clock.h"
#include "platform/status.h"

namespace portico::dropfiles {

// The lines of a text drop file by number, with the numeric reads that may overflow. The first
// overflow is kept and reported once the whole file is read.
class Lines {
 public:
  // At most `maxLines`; with `trim` each line loses its blanks at both ends.
  Lines(std::string_view bytes, int maxLines, bool trim, int position);

  int count() const { return static_cast<int>(lines_.size()); }
  // Line n (from 1); a missing line is empty.
  const std::string& operator[](int n) const;
  bool Has(int n) const { return n >= 1 && n <= count(); }

  // The value of line n rounded half to even into 16 or 32 bits (0 and an overflow noted when
  // it does not fit).
  int16_t Int16(int n) { return Narrow16(TextValueOf(n), n); }
  int32_t Int32(int n) { return Narrow32(TextValueOf(n), n); }
  int16_t Narrow16(double value, int n);
  int32_t Narrow32(double value, int n);

  // Success, or the first overflow met.
  platform::Status status() const;

 private:
  double TextValueOf(int n) const;
  void NoteOverflow(int n);

  std::vector<std::string> lines_;
  int position_;
  bool overflowed_ = false;
  int overflowLine_ = 0;
};

// A text drop file being written: numbered lines, each ended by CR LF.
class TextFile {
 public:
  explicit TextFile(int lineCount) : lines_(lineCount + 1) {}
  void Set(int n, std::string text) { lines_[n] = std::move(text); }
  void Set(int n, int32_t number) { lines_[n] = std::to_string(number); }
  // Keeps the first `count` lines only.
  void EndAfter(int count) { lines_.resize(count + 1); }
  std::string Bytes() const;

 private:
  std::vector<std::string> lines_;
};

// Starts the caller's carried lines afresh for a file of `lines`.
void StartCarrying(CallerRecord& caller, const Lines& lines);
// A carried line by number; empty when it was not carried.
std::string CarriedLine(const CallerRecord& caller, int n);

// The reading direction of a field list.
class LineReader {
 public:
  LineReader(Lines& lines, CallerRecord& caller) : lines_(lines), caller_(caller) {}
  // The line as read.
  void Text(int n, std::string& field) { field = lines_[n]; }
  // The line when it is not empty; an empty line leaves the field as it was. Written back as it is.
  void TextIfPresent(int n, std::string& field);
  void Number(int n, int16_t& field) { field = lines_.Int16(n); }
  void Number(int n, int32_t& field) { field = lines_.Int32(n); }
  // A number written back with the blank of its sign place (" 30", "-1").
  void SignedNumber(int n, int32_t& field) { field = lines_.Int32(n); }
  // "Y" is -1, anything else 0; written back as "Y" or "N".
  void YesFlag(int n, int16_t& field) { field = lines_[n] == "Y" ? -1 : 0; }
  // "Y" is 1, anything else 0; written back as "Y" for 1, else "N".
  void YesIsOne(int n, int16_t& field) { field = lines_[n] == "Y" ? 1 : 0; }
  // A line the door does not interpret, written back as read.
  void Carried(int n) { caller_.carriedLines[n] = lines_[n]; }
  // A number the door does not interpret, written back as its whole value.
  void CarriedNumber16(int n) { caller_.carriedLines[n] = std::to_string(lines_.Int16(n)); }
  void CarriedNumber32(int n) { caller_.carriedLines[n] = std::to_string(lines_.Int32(n)); }

 private:
  Lines& lines_;
  CallerRecord& caller_;
};

// The writing direction of a field list.
class LineWriter {
 public:
  LineWriter(TextFile& file, const CallerRecord& caller) : file_(file), caller_(caller) {}
  void Text(int n, const std::string& field) { file_.Set(n, field); }
  void TextIfPresent(int n, const std::string& field) { file_.Set(n, field); }
  void Number(int n, int32_t field) { file_.Set(n, field); }
  void SignedNumber(int n, int32_t field);
  void YesFlag(int n, int16_t field) { file_.Set(n, field != 0 ? "Y" : "N"); }
  void YesIsOne(int n, int16_t field) { file_.Set(n, field == 1 ? "Y" : "N"); }
  void Carried(int n) { file_.Set(n, CarriedLine(caller_, n)); }
  void CarriedNumber16(int n) { Carried(n); }
  void CarriedNumber32(int n) { Carried(n); }

 private:
  TextFile& file_;
  const CallerRecord& caller_;
};

// "Y" or "N".
std::string YesNo(bool yes);
// The logon time "hh:mm" as minutes of the day, from its first two and last two characters.
int16_t MinuteOfText(std::string_view time);
// The logon time and minute are now.
void SetLogonNow(const platform::DateTime& now, CallerRecord& caller);
// The port named by a text such as "COM2" or "COM1:" (caller.comPortText); anything outside
// 1..15 means the caller sits at the local keyboard.
void ApplyPortText(CallerRecord& caller, SessionState& state);

}  // namespace portico::dropfiles
