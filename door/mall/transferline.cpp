#include "door/mall/transferline.h"

#include <algorithm>
#include <optional>
#include <span>

#include "door/portico/portico.h"
#include "door/portico/sessionstate.h"
#include "platform/clock.h"

namespace mall {

TransferLine::TransferLine(portico::Session& session, TransferDirection direction)
    : session_(session),
      port_(session.port()),
      watchFin_(direction == TransferDirection::kUpload) {}

int TransferLine::PollFd() const { return port_.PollFd(); }

std::string TransferLine::Receive(size_t limit) {
  std::string bytes;
  while (bytes.size() < limit) {
    const auto byte = port_.ReadChar();
    if (!byte) break;
    bytes.push_back(static_cast<char>(*byte));
  }
  if (finSentAtMs_ >= 0 && !overAndOutCame_) {
    // Nothing after the receiver's ZFIN holds an "O" but the sender's last word (a ZFIN sent
    // again is written in hex digits of lower case).
    if (bytes.find('O') != std::string::npos) {
      overAndOutCame_ = true;
    } else if (portico::MillisecondsSince(session_, finSentAtMs_) >= kOverAndOutMs &&
               limit - bytes.size() >= 2) {
      bytes += "OO";
      overAndOutCame_ = true;
      gaveOverAndOut_ = true;
    }
  }
  return bytes;
}

void TransferLine::Send(std::string_view bytes) {
  port_.Send(bytes);
  if (!watchFin_ || overAndOutCame_) return;
  const std::string seen = outputTail_ + std::string(bytes);
  if (seen.find(kZmodemFinHeader) != std::string::npos)
    finSentAtMs_ = portico::MillisecondsOfDay(session_);
  const size_t keep = std::min(seen.size(), kZmodemFinHeader.size() - 1);
  outputTail_ = seen.substr(seen.size() - keep);
}

bool TransferLine::Connected() { return port_.CarrierPresent(); }

void LetTheLineSettle(portico::Session& session) {
  platform::CommPort& port = session.port();
  if (session.state.localMode) return;
  const int64_t start = portico::MillisecondsOfDay(session);
  int64_t lastByte = start;
  for (;;) {
    while (port.ReadChar()) lastByte = portico::MillisecondsOfDay(session);
    if (!port.CarrierPresent()) return;  // the next input takes the carrier-loss path
    const int64_t quiet = portico::MillisecondsSince(session, lastByte);
    const int64_t waited = portico::MillisecondsSince(session, start);
    if (quiet >= kTransferQuietMs || waited >= kTransferSettleLimitMs) break;
    // Woken by the caller's bytes, which restart the quiet; this is no wait for typing.
    const int fd = port.PollFd();
    const int milliseconds =
        static_cast<int>(std::min(kTransferQuietMs - quiet, kTransferSettleLimitMs - waited));
    session.clock().Wait(fd >= 0 ? std::span<const int>(&fd, 1) : std::span<const int>(),
                         milliseconds);
  }
  port.ClearReceiveBuffer();
}

}  // namespace mall
