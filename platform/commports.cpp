#include "platform/commports.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <system_error>
#include <utility>

#include "platform/clock.h"
#include "platform/sessionsignals.h"

namespace platform {

namespace {

// Received bytes kept before the door reads them; more stays in the kernel until it does.
constexpr size_t kReceiveLimit = 64 * 1024;
// How long a blocked send waits between looks at the carrier.
constexpr int kSendPollMs = 500;

bool DescriptorValid(int fd) { return fd >= 0 && fcntl(fd, F_GETFD) != -1; }

// A write to a line whose other end has gone must come back as EPIPE, not end the door. The
// programs the door starts get SIGPIPE back (platform::Processes resets it).
void IgnoreSigpipeOnce() {
  static const bool ignored = [] {
    struct sigaction action {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    return sigaction(SIGPIPE, &action, nullptr) == 0;
  }();
  (void)ignored;
}

// The bits a second of a line speed; a pty's nominal speed counts like any other.
size_t BitsPerSecond(speed_t speed) {
  static constexpr std::pair<speed_t, size_t> kSpeeds[] = {
      {B300, 300},     {B600, 600},       {B1200, 1200},     {B2400, 2400},
      {B4800, 4800},   {B9600, 9600},     {B19200, 19200},   {B38400, 38400},
      {B57600, 57600}, {B115200, 115200}, {B230400, 230400}, {B460800, 460800}};
  for (const auto& [code, bits] : kSpeeds)
    if (code == speed) return bits;
  return 1000000;  // faster than any in the table, or unknown: a fast line
}

bool IsHangUpError(int error) {
  return error == EIO || error == EPIPE || error == ECONNRESET || error == ENOTCONN ||
         error == ENXIO || error == EBADF || error == ETIMEDOUT;
}

// Standard input's terminal settings before the stdio port made it raw, and the flags of both
// descriptors before it made them non-blocking, for the exit handler: they are the BBS's too.
termios gStdinSaved{};
int gStdinSavedFd = -1;
int gStdioFlags[2] = {-1, -1};
int gStdioFds[2] = {-1, -1};

void RestoreStdioAtExit() {
  if (gStdinSavedFd >= 0) tcsetattr(gStdinSavedFd, TCSANOW, &gStdinSaved);
  for (int i = 0; i < 2; ++i)
    if (gStdioFds[i] >= 0 && gStdioFlags[i] >= 0) fcntl(gStdioFds[i], F_SETFL, gStdioFlags[i]);
}

}  // namespace

// ---- DescriptorCommPort ----------------------------------------------------------------------

void DescriptorCommPort::Attach(int inFd, int outFd, bool ownDescriptors) {
  IgnoreSigpipeOnce();
  inFd_ = inFd;
  outFd_ = outFd;
  open_ = true;
  hungUp_ = false;
  transferMode_ = false;
  received_.clear();
  readPos_ = 0;
  out_.clear();
  outPos_ = 0;
  encoder_ = AnsiLineEncoder{};
  ownDescriptors_ = ownDescriptors;
  inFlags_ = ownDescriptors ? fcntl(inFd, F_GETFL) : -1;
  outFlags_ = ownDescriptors ? fcntl(outFd, F_GETFL) : -1;
  SetBlocking(false);
}

void DescriptorCommPort::SetBlocking(bool blocking) {
  if (!ownDescriptors_) return;
  for (const auto& [fd, flags] : {std::pair{inFd_, inFlags_}, std::pair{outFd_, outFlags_}}) {
    if (fd < 0 || flags < 0) continue;
    // Blocking is the descriptor as it came; otherwise it is made non-blocking.
    const int wanted = blocking ? flags : (flags | O_NONBLOCK);
    if (fcntl(fd, F_GETFL) != wanted) fcntl(fd, F_SETFL, wanted);
  }
}

void DescriptorCommPort::Detach() {
  if (open_) {
    encoded_.clear();
    encoder_.Finish(encoded_);
    Frame(encoded_, out_);
    encoded_.clear();
    Drain(true);
  }
  SetBlocking(true);
  ownDescriptors_ = false;
  open_ = false;
  inFd_ = -1;
  outFd_ = -1;
  received_.clear();
  readPos_ = 0;
  out_.clear();
  outPos_ = 0;
}

void DescriptorCommPort::Receive(const uint8_t* bytes, size_t count) {
  received_.append(reinterpret_cast<const char*>(bytes), count);
}

ssize_t DescriptorCommPort::ReadSome(uint8_t* buffer, size_t size) {
  return read(inFd_, buffer, size);
}

ssize_t DescriptorCommPort::WriteSome(const char* data, size_t size) {
  return write(outFd_, data, size);
}

void DescriptorCommPort::Fill() {
  if (!open_ || hungUp_ || inFd_ < 0) return;
  // Bytes already read go once they are half the buffer, so a caller sending faster than the
  // door reads cannot grow it without end.
  if (readPos_ == received_.size()) {
    received_.clear();
    readPos_ = 0;
  } else if (readPos_ >= received_.size() - readPos_) {
    received_.erase(0, readPos_);
    readPos_ = 0;
  }
  while (received_.size() - readPos_ < kReceiveLimit) {
    uint8_t buffer[4096];
    const ssize_t count = ReadSome(buffer, sizeof buffer);
    if (count > 0) {
      Receive(buffer, static_cast<size_t>(count));
      if (static_cast<size_t>(count) < sizeof buffer) return;
      continue;
    }
    if (count == 0) {  // end of file: the other end closed or the line hung up
      MarkHungUp();
      return;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return;
    MarkHungUp();  // EIO when the other end of a pty closed, ECONNRESET on a socket
    return;
  }
}

void DescriptorCommPort::FillWhenRead() {
  if (readPos_ >= received_.size()) Fill();
}

std::optional<uint8_t> DescriptorCommPort::ReadChar() {
  if (!open_) return std::nullopt;
  FillWhenRead();
  if (hungUp_ || !LineSignalsCarrier() || SessionEndSignal() != 0) RaiseCarrierSignal();
  if (readPos_ >= received_.size()) return std::nullopt;
  return static_cast<uint8_t>(received_[readPos_++]);
}

bool DescriptorCommPort::DataWaiting() {
  if (!open_) return false;
  Fill();
  return readPos_ < received_.size();
}

bool DescriptorCommPort::CarrierPresent() {
  if (!open_) return true;
  FillWhenRead();
  // A session told to end (SIGTERM, SIGINT) has lost its caller as surely as a hang-up.
  const bool present = !hungUp_ && LineSignalsCarrier() && SessionEndSignal() == 0;
  if (!present) RaiseCarrierSignal();
  return present;
}

void DescriptorCommPort::ClearReceiveBuffer() {
  Fill();
  received_.clear();
  readPos_ = 0;
}

namespace {

// Seconds from `from` to `to` on the clock's time of day, across midnight too.
int32_t SecondsBetween(const DateTime& from, const DateTime& to) {
  const int32_t seconds = SecondsOfDay(to) - SecondsOfDay(from);
  return seconds < 0 ? seconds + 24 * 3600 : seconds;
}

}  // namespace

void DescriptorCommPort::Drain(bool wait) {
  if (outPos_ >= out_.size() || hungUp_ || !open_) {
    out_.clear();
    outPos_ = 0;
    return;  // nothing to send: the clock is not asked (a port closed late may outlive it)
  }
  Clock* clock = wait ? stallClock() : nullptr;
  DateTime lastProgress = clock != nullptr ? clock->Now() : DateTime{};
  while (outPos_ < out_.size() && !hungUp_ && open_) {
    const ssize_t written = WriteSome(out_.data() + outPos_, out_.size() - outPos_);
    if (written > 0) {
      outPos_ += static_cast<size_t>(written);
      if (clock != nullptr) lastProgress = clock->Now();
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!wait) break;
      // The line is full (flow control, a slow modem, a caller who does not read): wait for
      // room, looking at the carrier.
      const short events = clock != nullptr ? clock->WaitWritable(outFd_, kSendPollMs) : [&] {
        pollfd entry{outFd_, POLLOUT, 0};
        return poll(&entry, 1, kSendPollMs) > 0 ? entry.revents : short{0};
      }();
      if (events & (POLLERR | POLLHUP | POLLNVAL)) MarkHungUp();
      if (events == 0 && !LineSignalsCarrier()) MarkHungUp();
      // Told to end (SIGTERM, SIGINT) while a caller does not read: the send ends at once.
      if (SessionEndSignal() != 0) MarkHungUp();
      if (clock != nullptr && SecondsBetween(lastProgress, clock->Now()) >= stallLimitSeconds())
        MarkHungUp();
      continue;
    }
    if (written == 0 || IsHangUpError(errno)) {
      MarkHungUp();
    } else {
      outPos_ = out_.size();  // an error that is not the line going away: they cannot be sent
    }
  }
  if (outPos_ >= out_.size() || hungUp_) {
    out_.clear();
    outPos_ = 0;
  } else if (outPos_ >= out_.size() / 2) {
    out_.erase(0, outPos_);
    outPos_ = 0;
  }
}

void DescriptorCommPort::RaiseIfGone() {
  if (hungUp_) RaiseCarrierSignal();
}

void DescriptorCommPort::WriteLine(std::string_view bytes) {
  if (!open_ || hungUp_) return;
  out_.append(bytes);
  Drain(true);
}

void DescriptorCommPort::Send(std::string_view bytes) {
  if (!open_) return;
  if (!hungUp_) {
    if (transferMode_) {
      // A transfer program's bytes, carried by the door: as they are, and at once.
      Frame(bytes, out_);
      Drain(true);
    } else {
      encoded_.clear();
      encoder_.Encode(bytes, encoded_);
      Frame(encoded_, out_);
      if (pendingBytes() >= gatherLimit_) Drain(true);
    }
  }
  RaiseIfGone();
}

void DescriptorCommPort::Flush() {
  if (!open_) return;
  if (!hungUp_ && !transferMode_) {
    encoded_.clear();
    encoder_.Settle(encoded_);
    Frame(encoded_, out_);
  }
  Drain(true);
  if (hungUp_ || !LineSignalsCarrier()) RaiseCarrierSignal();
}

void DescriptorCommPort::SetTransferMode(bool on) {
  if (!open_ || on == transferMode_) return;
  if (on) {
    // The door's screen goes first, ending as the door left the terminal.
    encoded_.clear();
    encoder_.Finish(encoded_);
    Frame(encoded_, out_);
    Drain(true);
    LineTransferMode(true);
    transferMode_ = true;
  } else {
    Drain(true);
    LineTransferMode(false);
    transferMode_ = false;
    encoder_.Forget();  // the program left the terminal in a state of its own
  }
}

// ---- SerialCommPort --------------------------------------------------------------------------

SerialCommPort::~SerialCommPort() { Close(); }

std::string SerialCommPort::DeviceForPort(int portNumber,
                                          const std::map<int, std::string>& devices) {
  if (const auto named = devices.find(portNumber); named != devices.end() && !named->second.empty())
    return named->second;
  return "/dev/ttyS" + std::to_string(portNumber - 1);
}

uint16_t SerialCommPort::Open(const CommOpenRequest& request) {
  Close();
  device_ = deviceOverride_.empty() ? DeviceForPort(request.portNumber, devices_) : deviceOverride_;
  const int fd = open(device_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return kOpenFailed;
  termios settings{};
  if (tcgetattr(fd, &settings) != 0) {
    close(fd);
    return kOpenFailed;
  }
  saved_ = settings;
  savedValid_ = true;

  // Raw, keeping the speed and the data format the BBS left on the line.
  settings.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXANY);
  settings.c_iflag |= IXON | IXOFF;
  settings.c_oflag &= ~OPOST;
  settings.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  settings.c_cflag |= CREAD | CRTSCTS;
  // Leaving the door must not hang up the caller: the BBS takes the line back.
  settings.c_cflag &= ~HUPCL;
  int lines = 0;
  hasModemLines_ = ioctl(fd, TIOCMGET, &lines) == 0;
  if (hasModemLines_) settings.c_cflag &= ~CLOCAL;
  // One byte satisfies a read, so a read returning nothing means the line hung up.
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  if (tcsetattr(fd, TCSANOW, &settings) != 0) {
    close(fd);
    savedValid_ = false;
    return kOpenFailed;
  }
  // Opened without waiting for carrier; as it came, the line is an ordinary blocking descriptor,
  // which a transfer program started on it expects (the port makes it non-blocking meanwhile).
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    tcsetattr(fd, TCSANOW, &saved_);
    close(fd);
    savedValid_ = false;
    return kOpenFailed;
  }
  fd_ = fd;
  Attach(fd, fd);
  SetGatherLimit(std::clamp<size_t>(BitsPerSecond(cfgetospeed(&settings)) / 10, 256, kGatherLimit));
  return OpenedStatus(request);
}

void SerialCommPort::Close() {
  if (fd_ < 0) return;
  Detach();
  if (savedValid_) {
    termios restored = saved_;
    restored.c_cflag &= ~HUPCL;
    tcsetattr(fd_, TCSANOW, &restored);
    savedValid_ = false;
  }
  close(fd_);
  fd_ = -1;
}

void SerialCommPort::ClearReceiveBuffer() {
  if (fd_ >= 0) tcflush(fd_, TCIFLUSH);
  DescriptorCommPort::ClearReceiveBuffer();
}

void SerialCommPort::LineTransferMode(bool on) {
  if (fd_ < 0) return;
  termios settings{};
  if (tcgetattr(fd_, &settings) != 0) return;
  if (on)
    settings.c_iflag &= ~(IXON | IXOFF);
  else
    settings.c_iflag |= IXON | IXOFF;
  tcsetattr(fd_, TCSADRAIN, &settings);
}

bool SerialCommPort::LineSignalsCarrier() {
  if (!hasModemLines_ || fd_ < 0) return true;
  int lines = 0;
  if (ioctl(fd_, TIOCMGET, &lines) != 0) return false;
  return (lines & TIOCM_CD) != 0;
}

// ---- TelnetCommPort --------------------------------------------------------------------------

uint16_t TelnetCommPort::Open(const CommOpenRequest& request) {
  if (open_) return OpenedStatus(request);
  if (!DescriptorValid(socketFd_)) return kOpenFailed;
  Attach(socketFd_, socketFd_, /*ownDescriptors=*/false);
  for (const uint8_t option : {kOptEcho, kOptSuppressGoAhead}) {
    if (!weWill_[option]) {
      weWill_[option] = true;
      SendCommand(kWill, option);
    }
  }
  return OpenedStatus(request);
}

void TelnetCommPort::Close() { Detach(); }

ssize_t TelnetCommPort::WriteSome(const char* data, size_t size) {
  const ssize_t sent = send(outFd_, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
  if (sent >= 0 || errno != ENOTSOCK) return sent;
  // Not a socket after all (a pipe in a test): written only when there is room, a pipe's page
  // at most, so the call does not wait.
  pollfd entry{outFd_, POLLOUT, 0};
  if (poll(&entry, 1, 0) <= 0) {
    errno = EAGAIN;
    return -1;
  }
  return write(outFd_, data, std::min<size_t>(size, PIPE_BUF));
}

ssize_t TelnetCommPort::ReadSome(uint8_t* buffer, size_t size) {
  const ssize_t got = recv(inFd_, buffer, size, MSG_DONTWAIT);
  if (got >= 0 || errno != ENOTSOCK) return got;
  pollfd entry{inFd_, POLLIN, 0};
  if (poll(&entry, 1, 0) <= 0) {
    errno = EAGAIN;
    return -1;
  }
  return read(inFd_, buffer, size);
}

void TelnetCommPort::Frame(std::string_view bytes, std::string& out) {
  for (const char byte : bytes) {
    out.push_back(byte);
    if (static_cast<uint8_t>(byte) == kIac) out.push_back(byte);
    if (telnetTransfer_ && byte == '\r') out.push_back('\0');
  }
}

void TelnetCommPort::SendCommand(uint8_t command, uint8_t option) {
  const char bytes[3] = {static_cast<char>(kIac), static_cast<char>(command),
                         static_cast<char>(option)};
  WriteLine(std::string_view(bytes, 3));
}

// The other side asks for an option to be on (DO for ours, WILL for theirs): agreed once when
// acceptable, refused otherwise; a request already in force gets no answer, so no loop starts.
void TelnetCommPort::AnswerRequest(std::array<bool, 256>& inForce, uint8_t option, bool acceptable,
                                   uint8_t agree, uint8_t refuse) {
  if (!acceptable) {
    SendCommand(refuse, option);
  } else if (!inForce[option]) {
    inForce[option] = true;
    SendCommand(agree, option);
  }
}

// The other side turns an option off (DONT for ours, WONT for theirs): acknowledged when it was on.
void TelnetCommPort::AnswerRefusal(std::array<bool, 256>& inForce, uint8_t option,
                                   uint8_t acknowledge) {
  if (inForce[option]) {
    inForce[option] = false;
    SendCommand(acknowledge, option);
  }
}

void TelnetCommPort::Answer(uint8_t command, uint8_t option) {
  switch (command) {
    case kDo:
      AnswerRequest(weWill_, option, option == kOptEcho || option == kOptSuppressGoAhead, kWill,
                    kWont);
      break;
    case kWill:
      AnswerRequest(theyWill_, option, option == kOptSuppressGoAhead, kDo, kDont);
      break;
    case kDont:
      AnswerRefusal(weWill_, option, kWont);
      break;
    case kWont:
      AnswerRefusal(theyWill_, option, kDont);
      break;
    default:
      break;
  }
}

void TelnetCommPort::Receive(const uint8_t* bytes, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const uint8_t byte = bytes[i];
    if ((state_ == State::kSub || state_ == State::kSubIac) &&
        subnegotiationLength_ >= kSubnegotiationLimit) {
      // A subnegotiation that never ends: the caller's typing must not vanish into it until the
      // time limit. What comes now is data.
      state_ = State::kData;
    }
    switch (state_) {
      case State::kData:
        if (byte == kIac) {
          state_ = State::kIac;
          break;
        }
        if (afterCr_) {
          afterCr_ = false;
          // CR NUL and CR LF are the Enter key; in a transfer only the NUL is framing.
          if (byte == 0 || (byte == '\n' && !telnetTransfer_)) break;
        }
        afterCr_ = (byte == '\r');
        received_.push_back(static_cast<char>(byte));
        break;
      case State::kIac:
        if (byte == kIac) {
          afterCr_ = false;
          received_.push_back(static_cast<char>(byte));
          state_ = State::kData;
        } else if (byte >= kWill && byte <= kDont) {
          pendingCommand_ = byte;
          state_ = State::kOption;
        } else if (byte == kSb) {
          state_ = State::kSub;
          subnegotiationLength_ = 0;
        } else {
          // A transfer's bytes are binary: nothing may be put among them.
          if (byte == kAyt && !telnetTransfer_) WriteLine(kAreYouThereAnswer);
          state_ = State::kData;  // NOP, go-ahead, BREAK, interrupt and the rest: dropped
        }
        break;
      case State::kOption:
        Answer(pendingCommand_, byte);
        state_ = State::kData;
        break;
      case State::kSub:
        ++subnegotiationLength_;
        if (byte == kIac) state_ = State::kSubIac;
        break;
      case State::kSubIac:
        ++subnegotiationLength_;
        state_ = byte == kSe ? State::kData : State::kSub;
        break;
    }
  }
}

// ---- StdioCommPort ---------------------------------------------------------------------------

StdioCommPort::~StdioCommPort() { Close(); }

uint16_t StdioCommPort::Open(const CommOpenRequest& request) {
  if (open_) return OpenedStatus(request);
  if (!DescriptorValid(stdinFd_) || !DescriptorValid(stdoutFd_)) return kOpenFailed;
  static const bool registered = (std::atexit(RestoreStdioAtExit), true);
  (void)registered;
  termios settings{};
  if (isatty(stdinFd_) && tcgetattr(stdinFd_, &settings) == 0) {
    if (gStdinSavedFd < 0) {
      gStdinSaved = settings;
      gStdinSavedFd = stdinFd_;
    }
    cfmakeraw(&settings);
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
    rawSet_ = tcsetattr(stdinFd_, TCSANOW, &settings) == 0;
  }
  gStdioFds[0] = stdinFd_;
  gStdioFds[1] = stdoutFd_;
  gStdioFlags[0] = fcntl(stdinFd_, F_GETFL);
  gStdioFlags[1] = fcntl(stdoutFd_, F_GETFL);
  Attach(stdinFd_, stdoutFd_);
  return OpenedStatus(request);
}

void StdioCommPort::Close() {
  Detach();
  gStdioFds[0] = gStdioFds[1] = -1;
  if (rawSet_ && gStdinSavedFd == stdinFd_) {
    tcsetattr(stdinFd_, TCSANOW, &gStdinSaved);
    gStdinSavedFd = -1;
  }
  rawSet_ = false;
}

// ---- MakeCommPort ----------------------------------------------------------------------------

CommPortChoice MakeCommPort(std::string_view choice, const Settings& settings) {
  const std::string text(choice.empty() ? std::string_view(settings.comm) : choice);
  if (text.empty() || text == "serial")
    return {std::make_unique<SerialCommPort>(settings.comDevices), {}};
  if (text == "stdio") return {std::make_unique<StdioCommPort>(), {}};
  constexpr std::string_view kSocket = "socket:";
  if (text.starts_with(kSocket)) {
    const std::string_view digits = std::string_view(text).substr(kSocket.size());
    int fd = -1;
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), fd);
    if (!digits.empty() && result.ec == std::errc() &&
        result.ptr == digits.data() + digits.size() && fd >= 0)
      return {std::make_unique<TelnetCommPort>(fd), {}};
    return {nullptr, "comm port \"" + text + "\": the socket must be a descriptor number"};
  }
  return {nullptr, "comm port \"" + text + "\" is unknown (use serial, stdio or socket:<fd>)"};
}

}  // namespace platform
