#include "platform/callercharset.h"

#include <array>

#include "platform/cp437.h"

namespace platform {
namespace {

// The UTF-8 form of every byte from 0x7F up, made once from the code page table.
struct Utf8Forms {
  Utf8Forms() {
    for (int byte = 0x7F; byte < 0x100; ++byte) {
      std::string form;
      AppendUtf8(form, Cp437ToUnicode(static_cast<uint8_t>(byte)));
      forms[static_cast<size_t>(byte)] = form;
    }
  }
  std::array<std::string, 256> forms;
};

const Utf8Forms& Forms() {
  static const Utf8Forms table;
  return table;
}

}  // namespace

void AppendCp437AsUtf8(std::string& out, std::string_view bytes) {
  const Utf8Forms& table = Forms();
  size_t plain = 0;  // start of the run of bytes that pass unchanged
  for (size_t at = 0; at < bytes.size(); ++at) {
    const auto byte = static_cast<uint8_t>(bytes[at]);
    if (byte < 0x7F) continue;
    out.append(bytes.substr(plain, at - plain));
    out.append(table.forms[byte]);
    plain = at + 1;
  }
  out.append(bytes.substr(plain));
}

std::optional<uint8_t> Utf8KeyDecoder::Feed(uint8_t byte) {
  if (needed_ > 0) {
    if ((byte & 0xC0) == 0x80) {
      partial_ = (partial_ << 6) | (byte & 0x3F);
      if (--needed_ > 0) return std::nullopt;
      const char32_t ch = partial_;
      if (ch < least_ || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) return std::nullopt;
      // Only the bytes above ASCII: a character shown at a control byte (an arrow, a smiley, the
      // house at 0x7F) must not arrive as ESC, Ctrl-A or DEL.
      const int mapped = UnicodeToCp437(ch);
      if (mapped < 0x80) return std::nullopt;
      return static_cast<uint8_t>(mapped);
    }
    needed_ = 0;  // a sequence cut short is dropped; this byte starts afresh
  }
  if (byte < 0x80) return byte;
  if ((byte & 0xE0) == 0xC0) {
    partial_ = byte & 0x1F;
    needed_ = 1;
    least_ = 0x80;
  } else if ((byte & 0xF0) == 0xE0) {
    partial_ = byte & 0x0F;
    needed_ = 2;
    least_ = 0x800;
  } else if ((byte & 0xF8) == 0xF0) {
    partial_ = byte & 0x07;
    needed_ = 3;
    least_ = 0x10000;
  }
  return std::nullopt;  // a lead byte, or a byte no sequence starts with
}

CallerCharsetPort::CallerCharsetPort(CommPort& line) : line_(line) {
  // The line's own signal is only read here and passed on as this port's.
  line_.EnableCarrierSignal(true);
}

void CallerCharsetPort::SetCharset(CallerCharset charset) {
  charset_ = charset;
  decoder_.Reset();
  line_.SetSendsUtf8(charset == CallerCharset::kUtf8);
}

void CallerCharsetPort::PassOnCarrierSignal() {
  if (!line_.CarrierLossSignalled()) return;
  line_.ClearCarrierSignal();
  RaiseCarrierSignal();
}

uint16_t CallerCharsetPort::Open(const CommOpenRequest& request) {
  decoder_.Reset();
  return line_.Open(request);
}

void CallerCharsetPort::Close() { line_.Close(); }

void CallerCharsetPort::Send(std::string_view bytes) {
  if (Translating()) {
    translated_.clear();
    AppendCp437AsUtf8(translated_, bytes);
    line_.Send(translated_);
  } else {
    line_.Send(bytes);
  }
  PassOnCarrierSignal();
}

void CallerCharsetPort::Flush() {
  line_.Flush();
  PassOnCarrierSignal();
}

std::optional<uint8_t> CallerCharsetPort::ReadChar() {
  std::optional<uint8_t> key;
  while (const std::optional<uint8_t> byte = line_.ReadChar()) {
    if (!Translating()) {
      key = byte;
      break;
    }
    if ((key = decoder_.Feed(*byte))) break;
  }
  PassOnCarrierSignal();
  return key;
}

bool CallerCharsetPort::DataWaiting() {
  const bool waiting = line_.DataWaiting();
  PassOnCarrierSignal();
  return waiting;
}

bool CallerCharsetPort::CarrierPresent() {
  const bool present = line_.CarrierPresent();
  PassOnCarrierSignal();
  return present;
}

void CallerCharsetPort::ClearReceiveBuffer() {
  decoder_.Reset();
  line_.ClearReceiveBuffer();
}

void CallerCharsetPort::SetTransferMode(bool on) {
  transferring_ = on;
  decoder_.Reset();
  line_.SetTransferMode(on);
}

}  // namespace platform
