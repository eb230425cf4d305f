#include "platform/commport.h"

namespace platform {

uint16_t TestCommPort::Open(const CommOpenRequest& request) {
  open_ = true;
  ++openCount_;
  lastOpen_ = request;
  return request.fossil ? fossilStatus_ : 0;
}

void TestCommPort::Send(std::string_view bytes) {
  if (!carrier_) RaiseCarrierSignal();
  sent_.append(bytes);
}

std::optional<uint8_t> TestCommPort::ReadChar() {
  if (!carrier_) RaiseCarrierSignal();
  if (incoming_.empty()) return std::nullopt;
  const uint8_t byte = incoming_.front();
  incoming_.pop_front();
  return byte;
}

bool TestCommPort::CarrierPresent() {
  if (!open_) return true;
  if (!carrier_) RaiseCarrierSignal();
  return carrier_;
}

}  // namespace platform
