#include "platform/commports.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>

#include "platform/clock.h"
#include "platform/sessionsignals.h"

namespace platform {

namespace {

// Received bytes kept before the door reads them; more stays in the kernel until it does.
constexpr size_t kReceiveLimit = 64 * 1024;
// How long a blocked send waits between looks at the carrier.
constexpr int kSendPollMs = 500;

bool DescriptorValid(int fd) { return fd >= 0 && fcntl(fd, F_GETFD) != -1; }

// write() without letting a closed pipe kill the door: SIGPIPE is held back for the call and a
// SIGPIPE it caused is consumed; the error comes back as EPIPE.
ssize_t WriteWithoutSigpipe(int fd, const char* data, size_t size) {
  sigset_t pipeSet;
  sigset_t oldSet;
  sigemptyset(&pipeSet);
  sigaddset(&pipeSet, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSet, &oldSet);
  const ssize_t written = write(fd, data, size);
  const int savedErrno = errno;
  if (written < 0 && savedErrno == EPIPE && !sigismember(&oldSet, SIGPIPE)) {
    const timespec noWait{};
    while (sigtimedwait(&pipeSet, nullptr, &noWait) == -1 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &oldSet, nullptr);
  errno = savedErrno;
  return written;
}

bool IsHangUpError(int error) {
  return error == EIO || error == EPIPE || error == ECONNRESET || error == ENOTCONN ||
         error == ENXIO || error == EBADF || error == ETIMEDOUT;
}

// Standard input's terminal settings before the stdio port made it raw, for the exit handler.
termios gStdinSaved{};
int gStdinSavedFd = -1;

void RestoreStdinAtExit() {
  if (gStdinSavedFd >= 0) tcsetattr(gStdinSavedFd, TCSANOW, &gStdinSaved);
}

}  // namespace

// ---- DescriptorCommPort ----------------------------------------------------------------------

void DescriptorCommPort::Attach(int inFd, int outFd) {
  inFd_ = inFd;
  outFd_ = outFd;
  open_ = true;
  hungUp_ = false;
  received_.clear();
  readPos_ = 0;
}

void DescriptorCommPort::Detach() {
  open_ = false;
  inFd_ = -1;
  outFd_ = -1;
  received_.clear();
  readPos_ = 0;
}

void DescriptorCommPort::Receive(const uint8_t* bytes, size_t count) {
  received_.append(reinterpret_cast<const char*>(bytes), count);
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
    pollfd entry{inFd_, POLLIN, 0};
    const int ready = poll(&entry, 1, 0);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return;
    if (entry.revents & POLLNVAL) {
      MarkHungUp();
      return;
    }
    if (!(entry.revents & (POLLIN | POLLHUP | POLLERR))) return;
    uint8_t buffer[4096];
    const ssize_t count = read(inFd_, buffer, sizeof buffer);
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

std::optional<uint8_t> DescriptorCommPort::ReadChar() {
  if (!open_) return std::nullopt;
  if (readPos_ >= received_.size()) Fill();
  if (hungUp_ || !LineSignalsCarrier() || SessionEndSignal() != 0) RaiseCarrierSignal();
  if (readPos_ >= received_.size()) return std::nullopt;
  return static_cast<uint8_t>(received_[readPos_++]);
}

bool DescriptorCommPort::DataWaiting() {
  if (!open_) return false;
  if (readPos_ >= received_.size()) Fill();
  return readPos_ < received_.size();
}

bool DescriptorCommPort::CarrierPresent() {
  if (!open_) return true;
  Fill();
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

ssize_t DescriptorCommPort::WriteSome(const char* data, size_t size) {
  if (stallClock() == nullptr) return WriteWithoutSigpipe(outFd_, data, size);
  // With a stall limit the door must get control back from a full line, so this one write does
  // not wait; the descriptor stays blocking for the transfer programs that inherit it.
  const int flags = fcntl(outFd_, F_GETFL);
  const bool toggled =
      flags >= 0 && !(flags & O_NONBLOCK) && fcntl(outFd_, F_SETFL, flags | O_NONBLOCK) == 0;
  const ssize_t written = WriteWithoutSigpipe(outFd_, data, size);
  const int savedErrno = errno;
  if (toggled) fcntl(outFd_, F_SETFL, flags);
  errno = savedErrno;
  return written;
}

namespace {

// Seconds from `from` to `to` on the clock's time of day, across midnight too.
int32_t SecondsBetween(const DateTime& from, const DateTime& to) {
  const int32_t seconds = SecondsOfDay(to) - SecondsOfDay(from);
  return seconds < 0 ? seconds + 24 * 3600 : seconds;
}

}  // namespace

void DescriptorCommPort::WriteLine(std::string_view bytes) {
  size_t done = 0;
  Clock* clock = stallClock();
  DateTime lastProgress = clock != nullptr ? clock->Now() : DateTime{};
  while (done < bytes.size() && !hungUp_) {
    const ssize_t written = WriteSome(bytes.data() + done, bytes.size() - done);
    if (written > 0) {
      done += static_cast<size_t>(written);
      if (clock != nullptr) lastProgress = clock->Now();
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // The line is full (flow control, a slow modem, a caller who does not read): wait for
      // room, looking at the carrier.
      const short events = clock != nullptr ? clock->WaitWritable(outFd_, kSendPollMs) : [&] {
        pollfd entry{outFd_, POLLOUT, 0};
        return poll(&entry, 1, kSendPollMs) > 0 ? entry.revents : short{0};
      }();
      if (events & (POLLERR | POLLHUP | POLLNVAL)) MarkHungUp();
      if (events == 0 && !LineSignalsCarrier()) MarkHungUp();
      if (clock != nullptr && SecondsBetween(lastProgress, clock->Now()) >= stallLimitSeconds())
        MarkHungUp();
      continue;
    }
    if (written == 0 || IsHangUpError(errno)) {
      MarkHungUp();
    } else {
      return;  // an error that is not the line going away: the bytes cannot be sent
    }
  }
}

void DescriptorCommPort::Send(std::string_view bytes) {
  if (!open_) return;
  if (!hungUp_) WriteLine(bytes);
  if (hungUp_ || !LineSignalsCarrier()) RaiseCarrierSignal();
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
  // Opened without waiting for carrier; from here on the line is an ordinary blocking
  // descriptor, as a transfer program started on it expects (reads look with poll() first).
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    tcsetattr(fd, TCSANOW, &saved_);
    close(fd);
    savedValid_ = false;
    return kOpenFailed;
  }
  fd_ = fd;
  Attach(fd, fd);
  return OpenedStatus(request);
}

void SerialCommPort::Close() {
  if (fd_ < 0) return;
  if (savedValid_) {
    termios restored = saved_;
    restored.c_cflag &= ~HUPCL;
    tcsetattr(fd_, TCSANOW, &restored);
    savedValid_ = false;
  }
  close(fd_);
  fd_ = -1;
  Detach();
}

void SerialCommPort::ClearReceiveBuffer() {
  if (fd_ >= 0) tcflush(fd_, TCIFLUSH);
  DescriptorCommPort::ClearReceiveBuffer();
}

void SerialCommPort::SetTransferMode(bool on) {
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
  Attach(socketFd_, socketFd_);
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
  if (sent < 0 && errno == ENOTSOCK) return DescriptorCommPort::WriteSome(data, size);
  return sent;
}

void TelnetCommPort::Send(std::string_view bytes) {
  std::string escaped;
  escaped.reserve(bytes.size() + 8);
  for (const char byte : bytes) {
    escaped.push_back(byte);
    if (static_cast<uint8_t>(byte) == kIac) escaped.push_back(byte);
    if (transferMode_ && byte == '\r') escaped.push_back('\0');
  }
  DescriptorCommPort::Send(escaped);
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
          if (byte == 0 || (byte == '\n' && !transferMode_)) break;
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
          if (byte == kAyt && !transferMode_) WriteLine(kAreYouThereAnswer);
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
  termios settings{};
  if (isatty(stdinFd_) && tcgetattr(stdinFd_, &settings) == 0) {
    if (gStdinSavedFd < 0) {
      gStdinSaved = settings;
      gStdinSavedFd = stdinFd_;
      static const bool registered = (std::atexit(RestoreStdinAtExit), true);
      (void)registered;
    }
    cfmakeraw(&settings);
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
    rawSet_ = tcsetattr(stdinFd_, TCSANOW, &settings) == 0;
  }
  Attach(stdinFd_, stdoutFd_);
  return OpenedStatus(request);
}

void StdioCommPort::Close() {
  if (rawSet_ && gStdinSavedFd == stdinFd_) {
    tcsetattr(stdinFd_, TCSANOW, &gStdinSaved);
    gStdinSavedFd = -1;
  }
  rawSet_ = false;
  Detach();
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
