// Lines of the text drop files, read and written, and the small texts the formats share.
#include "door/portico/dropfiles/textfields.h"

#include "door/portico/dropfields.h"
#include "door/portico/dropfiles/dropfile.h"
#include "door/portico/dropfiles/dropfileio.h"
#include "platform/numbers.h"
#include "platform/text.h"

namespace portico::dropfiles {

using dropfields::Left;
using dropfields::Mid;
using dropfields::Right;
using platform::textValue;

Lines::Lines(std::string_view bytes, int maxLines, bool trim, int position)
    : lines_(DropFileLines(bytes, maxLines)), position_(position) {
  if (trim) {
    for (auto& line : lines_) line = platform::Trim(line);
  }
}

const std::string& Lines::operator[](int n) const {
  static const std::string kEmpty;
  return Has(n) ? lines_[n - 1] : kEmpty;
}

double Lines::TextValueOf(int n) const { return textValue((*this)[n]); }

int16_t Lines::Narrow16(double value, int n) {
  const platform::Result<int16_t> rounded = platform::roundHalfEven(value);
  if (!rounded) NoteOverflow(n);
  return rounded ? *rounded : 0;
}

int32_t Lines::Narrow32(double value, int n) {
  const platform::Result<int32_t> rounded = platform::roundHalfEven32(value);
  if (!rounded) NoteOverflow(n);
  return rounded ? *rounded : 0;
}

void Lines::NoteOverflow(int n) {
  if (overflowed_) return;
  overflowed_ = true;
  overflowLine_ = n;
}

platform::Status Lines::status() const {
  if (!overflowed_) return platform::Status::Ok();
  return FailureAt(platform::failure::kOverflow, position_,
                   "number out of range on line " + std::to_string(overflowLine_));
}

std::string TextFile::Bytes() const {
  std::string bytes;
  for (size_t n = 1; n < lines_.size(); ++n) {
    bytes += lines_[n];
    bytes += "\r\n";
  }
  return bytes;
}

void StartCarrying(CallerRecord& caller, const Lines& lines) {
  caller.carriedLines.clear();
  caller.linesRead = lines.count();
}

std::string CarriedLine(const CallerRecord& caller, int n) {
  auto it = caller.carriedLines.find(n);
  return it == caller.carriedLines.end() ? std::string() : it->second;
}

void LineReader::TextIfPresent(int n, std::string& field) {
  if (!lines_[n].empty()) field = lines_[n];
}

void LineWriter::SignedNumber(int n, int32_t field) {
  file_.Set(n, field < 0 ? std::to_string(field) : " " + std::to_string(field));
}

std::string YesNo(bool yes) { return yes ? "Y" : "N"; }

int16_t MinuteOfText(std::string_view time) {
  double minutes = textValue(Left(time, 2)) * 60 + textValue(Right(time, 2));
  const platform::Result<int16_t> rounded = platform::roundHalfEven(minutes);
  return rounded ? *rounded : 0;
}

void SetLogonNow(const platform::DateTime& now, CallerRecord& caller) {
  caller.logonTime = platform::ClockText(now);
  caller.logonMinute = static_cast<int16_t>(now.hour * 60 + now.minute);
}

void ApplyPortText(CallerRecord& caller, SessionState& state) {
  double port = textValue(Mid(caller.comPortText, 4));
  if (port < 1 || port > 15) {
    caller.comPort = 0;
    state.localMode = true;
    caller.connectSpeed = "LOCAL";
  } else {
    caller.comPort = *platform::roundHalfEven(port);  // 1..15 always fits
  }
}

}  // namespace portico::dropfiles
