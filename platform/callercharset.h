// The caller's character set at the comm port: for a terminal that speaks UTF-8, the door's code
// page 437 output goes out as Unicode and the characters it types come in as code page 437 bytes;
// for any other terminal every byte passes unchanged.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/commport.h"

namespace platform {

enum class CallerCharset { kCp437, kUtf8 };

// Appends code page 437 text as UTF-8, with the table the local screen shows. The line's control
// bytes 0x00-0x1F (CR, LF, ESC and so every escape sequence, BEL, BS, FF, NUL) pass unchanged.
void AppendCp437AsUtf8(std::string& out, std::string_view bytes);

// Turns the bytes a UTF-8 terminal sends back into code page 437, one byte at a time. ASCII
// passes; a character that code page 437 shows at 0x80-0xFF (or 0x7F) becomes that byte; any
// other character, and any malformed sequence, is dropped whole.
class Utf8KeyDecoder {
 public:
  std::optional<uint8_t> Feed(uint8_t byte);
  void Reset() { needed_ = 0; }

 private:
  char32_t partial_ = 0;
  int needed_ = 0;      // continuation bytes still to come
  char32_t least_ = 0;  // the smallest code point the sequence may encode (no overlong forms)
};

// Wraps the caller's port. In kCp437 it is the port itself. In kUtf8 Send translates and
// ReadChar decodes, except while a transfer has the line (SetTransferMode on): a transfer's bytes
// are binary and pass raw both ways. The inner port's carrier signal is passed on as this port's.
class CallerCharsetPort : public CommPort {
 public:
  explicit CallerCharsetPort(CommPort& line);

  void SetCharset(CallerCharset charset);
  CallerCharset charset() const { return charset_; }
  CommPort& line() { return line_; }

  uint16_t Open(const CommOpenRequest& request) override;
  void Close() override;
  void Send(std::string_view bytes) override;
  std::optional<uint8_t> ReadChar() override;
  bool DataWaiting() override;
  bool CarrierPresent() override;
  void ClearReceiveBuffer() override;
  int PollFd() const override { return line_.PollFd(); }
  int LineFd() const override { return line_.LineFd(); }
  int LineOutFd() const override { return line_.LineOutFd(); }
  void SetTransferMode(bool on) override;
  void SetSendStallLimit(Clock* clock, int seconds) override {
    line_.SetSendStallLimit(clock, seconds);
  }

 private:
  bool Translating() const { return charset_ == CallerCharset::kUtf8 && !transferring_; }
  void PassOnCarrierSignal();

  CommPort& line_;
  CallerCharset charset_ = CallerCharset::kCp437;
  bool transferring_ = false;
  Utf8KeyDecoder decoder_;
  std::string translated_;  // reused for each send
};

}  // namespace platform
