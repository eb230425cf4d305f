#include "platform/commports.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <string>

#include "platform/descriptor_testing.h"
#include "platform/sessionsignals.h"

namespace platform {
namespace {

using namespace platform::testing;

void WriteAll(int fd, std::string_view bytes) {
  ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

// Reads everything the port has for the door, waiting on its PollFd up to a second.
std::string ReadPort(CommPort& port, size_t want) {
  std::string text;
  for (int round = 0; round < 50 && text.size() < want; ++round) {
    while (const auto byte = port.ReadChar()) text.push_back(static_cast<char>(*byte));
    if (text.size() >= want) break;
    pollfd entry{port.PollFd(), POLLIN, 0};
    poll(&entry, 1, 20);
  }
  return text;
}

std::string Iac(uint8_t command, uint8_t option) {
  return {static_cast<char>(TelnetCommPort::kIac), static_cast<char>(command),
          static_cast<char>(option)};
}

class TelnetPort : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds_), 0);
    port_ = std::make_unique<TelnetCommPort>(fds_[0]);
    port_->EnableCarrierSignal(true);
  }
  void TearDown() override {
    port_.reset();
    close(fds_[0]);
    if (fds_[1] >= 0) close(fds_[1]);
  }
  int peer() const { return fds_[1]; }

  int fds_[2] = {-1, -1};
  std::unique_ptr<TelnetCommPort> port_;
};

TEST_F(TelnetPort, OffersEchoAndGoAheadAndAnswersNegotiation) {
  using T = TelnetCommPort;
  EXPECT_EQ(port_->Open({}), 0);
  EXPECT_EQ(ReadAvailable(peer()),
            Iac(T::kWill, T::kOptEcho) + Iac(T::kWill, T::kOptSuppressGoAhead));

  // The caller's side: acknowledges echo, offers to suppress go-ahead and to tell its window size
  // (31), asks the door for binary (0), and sends a terminal-type subnegotiation around "A".
  WriteAll(peer(), Iac(T::kDo, T::kOptEcho) + Iac(T::kWill, T::kOptSuppressGoAhead) +
                       Iac(T::kWill, 31) + Iac(T::kDo, 0) +
                       std::string("\xff\xfa\x18\0VT100\xff\xf0", 11) + "A");
  EXPECT_EQ(ReadPort(*port_, 1), "A");
  EXPECT_EQ(ReadAvailable(peer()),
            Iac(T::kDo, T::kOptSuppressGoAhead) + Iac(T::kDont, 31) + Iac(T::kWont, 0));

  // Turning echo off is acknowledged once; a repeated refusal gets no answer.
  WriteAll(peer(), Iac(T::kDont, T::kOptEcho) + Iac(T::kDont, T::kOptEcho) + "B");
  EXPECT_EQ(ReadPort(*port_, 1), "B");
  EXPECT_EQ(ReadAvailable(peer(), 100), Iac(T::kWont, T::kOptEcho));
}

TEST_F(TelnetPort, DataByte255IsDoubledBothWaysAndEnterIsOneCr) {
  ASSERT_EQ(port_->Open({}), 0);
  ReadAvailable(peer());
  port_->Send(
      std::string("a\xff"
                  "b",
                  3));
  EXPECT_EQ(ReadAvailable(peer()), std::string("a\xff\xff"
                                               "b",
                                               4));

  // IAC IAC is one 255; CR NUL and CR LF are one CR; a lone LF stays.
  WriteAll(peer(), std::string("x\xff\xffy\r\0z\r\nq\n", 11));
  EXPECT_EQ(ReadPort(*port_, 8), std::string("x\xffy\rz\rq\n", 8));
  // A CR NUL split across two reads is still one CR.
  WriteAll(peer(), "\r");
  EXPECT_EQ(ReadPort(*port_, 1), "\r");
  WriteAll(peer(), std::string("\0k", 2));
  EXPECT_EQ(ReadPort(*port_, 1), "k");
}

// A caller's "Are You There" gets a line it can see, but never in the middle of a transfer's
// bytes; BREAK, Interrupt Process and No Operation are dropped and the typing around them stays.
TEST_F(TelnetPort, AreYouThereIsAnsweredWithAVisibleLineOutsideTransfers) {
  using T = TelnetCommPort;
  ASSERT_EQ(port_->Open({}), 0);
  ReadAvailable(peer());
  const std::string ayt{static_cast<char>(T::kIac), static_cast<char>(T::kAyt)};
  WriteAll(peer(), "a" + ayt + "b" + std::string("\xff\xf3\xff\xf4\xff\xf1", 6) + "c");
  EXPECT_EQ(ReadPort(*port_, 3), "abc");
  EXPECT_EQ(ReadAvailable(peer()), std::string(T::kAreYouThereAnswer));
  EXPECT_EQ(T::kAreYouThereAnswer, "\r\n[Yes]\r\n");

  port_->SetTransferMode(true);
  WriteAll(peer(), ayt + "d");
  EXPECT_EQ(ReadPort(*port_, 1), "d");
  EXPECT_EQ(ReadAvailable(peer(), 100), "");
}

// A subnegotiation is dropped up to its IAC SE, however it is split; one that never ends takes
// no more than kSubnegotiationLimit bytes with it, and the typing after them arrives.
TEST_F(TelnetPort, ASubnegotiationThatNeverEndsSwallowsABoundedNumberOfBytes) {
  using T = TelnetCommPort;
  ASSERT_EQ(port_->Open({}), 0);
  ReadAvailable(peer());
  // A window size whose width is 255 (doubled inside), sent in two pieces.
  WriteAll(peer(), std::string("\xff\xfa\x1f\0\xff", 5));
  EXPECT_EQ(ReadPort(*port_, 1), "");
  WriteAll(peer(), std::string("\xff\0\x18\xff\xf0", 5) + "ok");
  EXPECT_EQ(ReadPort(*port_, 2), "ok");

  // An IAC SB that never ends, then the caller's typing: the first kSubnegotiationLimit bytes
  // after IAC SB (its option byte among them) are taken for the subnegotiation, the rest is data.
  for (const size_t garbage : {size_t{0}, T::kSubnegotiationLimit - 1, T::kSubnegotiationLimit,
                               10 * T::kSubnegotiationLimit}) {
    SCOPED_TRACE(garbage);
    TearDown();
    SetUp();
    ASSERT_EQ(port_->Open({}), 0);
    ReadAvailable(peer());
    const std::string subnegotiation = "\x18" + std::string(garbage, 'g') + "typed";
    WriteAll(peer(), "\xff\xfa" + subnegotiation);
    const std::string expected =
        subnegotiation.substr(std::min(T::kSubnegotiationLimit, subnegotiation.size()));
    EXPECT_EQ(ReadPort(*port_, expected.size()), expected);
  }
}

TEST_F(TelnetPort, TransferModeCarriesBinaryBytesAsTheyAre) {
  ASSERT_EQ(port_->Open({}), 0);
  ReadAvailable(peer());
  port_->SetTransferMode(true);
  // Out: 255 doubled and a CR followed by NUL, whatever follows it.
  port_->Send(std::string("\r\n\xff\r\x11\x13", 6));
  EXPECT_EQ(ReadAvailable(peer()), std::string("\r\0\n\xff\xff\r\0\x11\x13", 9));
  // In: CR NUL is a CR, but CR LF stays two bytes of data.
  WriteAll(peer(), std::string("\r\n\r\0\xff\xff\x13", 7));
  EXPECT_EQ(ReadPort(*port_, 5), std::string("\r\n\r\xff\x13", 5));
  port_->SetTransferMode(false);
  port_->Send("\r");
  EXPECT_EQ(ReadAvailable(peer()), "\r");
}

TEST_F(TelnetPort, PeerCloseDropsCarrierAndRaisesTheSignal) {
  ASSERT_EQ(port_->Open({.fossil = true}), kFossilSignature);
  EXPECT_TRUE(port_->CarrierPresent());
  WriteAll(peer(), "z");
  close(fds_[1]);
  fds_[1] = -1;
  EXPECT_EQ(port_->ReadChar(), 'z');  // what arrived before the close is still read
  EXPECT_EQ(port_->ReadChar(), std::nullopt);
  EXPECT_TRUE(port_->CarrierLossSignalled());
  EXPECT_FALSE(port_->CarrierPresent());
  port_->ClearCarrierSignal();
  port_->Send("after the hang-up");  // no SIGPIPE, just the signal again
  EXPECT_TRUE(port_->CarrierLossSignalled());
}

// SIGTERM (a socat in front of the door, the BBS) and SIGINT (a door run by hand) end the
// session as a hang-up does: the line reports its carrier gone, with the caller still there.
TEST_F(TelnetPort, ASessionEndSignalDropsTheCarrier) {
  ASSERT_EQ(port_->Open({}), 0);
  CatchSessionEndSignals();
  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    EXPECT_TRUE(port_->CarrierPresent());
    ASSERT_EQ(raise(signal), 0);  // the door is still running: only noted
    EXPECT_EQ(SessionEndSignal(), signal);
    EXPECT_FALSE(port_->CarrierPresent());
    EXPECT_EQ(port_->ReadChar(), std::nullopt);
    EXPECT_TRUE(port_->CarrierLossSignalled());
    ClearSessionEndSignal();
    port_->ClearCarrierSignal();
  }
  EXPECT_TRUE(port_->CarrierPresent());
  for (const int signal : {SIGHUP, SIGTERM, SIGINT}) std::signal(signal, SIG_DFL);
}

TEST(TelnetPortOpen, ABadDescriptorDoesNotOpen) {
  TelnetCommPort port(1000);
  EXPECT_NE(port.Open({.fossil = true}), kFossilSignature);
  EXPECT_NE(port.Open({}), 0);
  EXPECT_TRUE(port.CarrierPresent());  // a port that is not open reports carrier
}

// A pty pair: the test is the caller on the master side, the port opens the slave by name.
class SerialPort : public ::testing::Test {
 protected:
  void SetUp() override {
    int slave = -1;
    char name[256] = {};
    ASSERT_EQ(openpty(&master_, &slave, name, nullptr, nullptr), 0);
    close(slave);
    slaveName_ = name;
  }
  void TearDown() override {
    if (master_ >= 0) close(master_);
  }

  // Port 3 is the pseudo-terminal.
  std::map<int, std::string> Devices() const { return {{3, slaveName_}}; }

  int master_ = -1;
  std::string slaveName_;
};

TEST_F(SerialPort, OpensTheNamedDeviceRawAndCarriesBytesBothWays) {
  const std::map<int, std::string> devices = {{3, slaveName_}, {4, ""}};
  EXPECT_EQ(SerialCommPort::DeviceForPort(3, devices), slaveName_);
  EXPECT_EQ(SerialCommPort::DeviceForPort(2, devices), "/dev/ttyS1");
  EXPECT_EQ(SerialCommPort::DeviceForPort(4, devices), "/dev/ttyS3");

  SerialCommPort port(devices);
  ASSERT_EQ(port.Open({.portNumber = 3, .fossil = true}), kFossilSignature);
  EXPECT_EQ(port.device(), slaveName_);
  EXPECT_FALSE(port.hasModemLines());  // a pty: carrier comes from hang-up
  termios settings{};
  ASSERT_EQ(tcgetattr(port.LineFd(), &settings), 0);
  EXPECT_EQ(settings.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(settings.c_oflag & OPOST, 0u);
  EXPECT_EQ(settings.c_iflag & ICRNL, 0u);
  EXPECT_EQ(settings.c_iflag & (IXON | IXOFF), static_cast<tcflag_t>(IXON | IXOFF));
  EXPECT_EQ(settings.c_cflag & HUPCL, 0u);
  // A transfer program started on the line gets a normal blocking descriptor.
  EXPECT_EQ(fcntl(port.LineFd(), F_GETFL) & O_NONBLOCK, 0);

  port.Send("hello\r\n\xC9\xCD");
  EXPECT_EQ(ReadAvailable(master_), "hello\r\n\xC9\xCD");
  WriteAll(master_, "ab\r\xB0");
  EXPECT_EQ(ReadPort(port, 4), "ab\r\xB0");
  EXPECT_FALSE(port.DataWaiting());

  WriteAll(master_, "junk");
  pollfd entry{port.PollFd(), POLLIN, 0};
  ASSERT_EQ(poll(&entry, 1, 1000), 1);
  port.ClearReceiveBuffer();
  EXPECT_EQ(port.ReadChar(), std::nullopt);
  EXPECT_TRUE(port.CarrierPresent());

  port.Close();
  EXPECT_EQ(port.PollFd(), -1);
}

TEST_F(SerialPort, TransferModeTurnsXonXoffOffAndBackOn) {
  SerialCommPort port(Devices());
  ASSERT_EQ(port.Open({.portNumber = 3}), 0);
  auto flow = [&] {
    termios settings{};
    EXPECT_EQ(tcgetattr(port.LineFd(), &settings), 0);
    return settings.c_iflag & (IXON | IXOFF);
  };
  port.SetTransferMode(true);
  EXPECT_EQ(flow(), 0u);
  // A transfer's 0x13 and 0x11 are data now, not a stop and a go.
  WriteAll(master_, "\x13\x11");
  EXPECT_EQ(ReadPort(port, 2), "\x13\x11");
  port.Send("after");
  EXPECT_EQ(ReadAvailable(master_), "after");
  port.SetTransferMode(false);
  EXPECT_EQ(flow(), static_cast<tcflag_t>(IXON | IXOFF));
}

TEST_F(SerialPort, HangUpDropsCarrierWithinOneRead) {
  SerialCommPort port(Devices());
  ASSERT_EQ(port.Open({.portNumber = 3}), 0);
  port.EnableCarrierSignal(true);
  EXPECT_EQ(port.ReadChar(), std::nullopt);
  EXPECT_FALSE(port.CarrierLossSignalled());
  close(master_);
  master_ = -1;
  EXPECT_EQ(port.ReadChar(), std::nullopt);
  EXPECT_TRUE(port.CarrierLossSignalled());
  EXPECT_FALSE(port.CarrierPresent());
  EXPECT_EQ(port.PollFd(), -1);  // a hung-up line no longer wakes the waits
}

TEST_F(SerialPort, HangUpIsNoticedOnSend) {
  SerialCommPort port(Devices());
  ASSERT_EQ(port.Open({.portNumber = 3}), 0);
  port.EnableCarrierSignal(true);
  close(master_);
  master_ = -1;
  port.Send("anyone there?");
  EXPECT_TRUE(port.CarrierLossSignalled());
}

TEST(SerialPortOpen, AMissingOrNonTerminalDeviceDoesNotOpen) {
  for (const char* device : {"/nonexistent/ttyS9", "/dev/null"}) {
    SerialCommPort port(device);
    EXPECT_NE(port.Open({.fossil = true}), kFossilSignature) << device;
    EXPECT_NE(port.Open({}), 0) << device;
    EXPECT_FALSE(port.isOpen());
  }
}

TEST(StdioPort, PipesBothWaysAndEndOfInputIsHangUp) {
  int toDoor[2];
  int fromDoor[2];
  ASSERT_EQ(pipe(toDoor), 0);
  ASSERT_EQ(pipe(fromDoor), 0);
  {
    StdioCommPort port(toDoor[0], fromDoor[1]);
    ASSERT_EQ(port.Open({}), 0);
    port.EnableCarrierSignal(true);
    EXPECT_EQ(port.LineFd(), toDoor[0]);
    EXPECT_EQ(port.LineOutFd(), fromDoor[1]);
    port.Send("menu\r\n");
    EXPECT_EQ(ReadAvailable(fromDoor[0]), "menu\r\n");
    WriteAll(toDoor[1], "1\r");
    close(toDoor[1]);
    EXPECT_EQ(ReadPort(port, 2), "1\r");
    EXPECT_EQ(port.ReadChar(), std::nullopt);
    EXPECT_TRUE(port.CarrierLossSignalled());

    // Output to a reader that went away: an error, not SIGPIPE.
    port.ClearCarrierSignal();
    close(fromDoor[0]);
    port.Send("x");
    EXPECT_TRUE(port.CarrierLossSignalled());
  }
  close(toDoor[0]);
  close(fromDoor[1]);
}

// A stdio port that shows how much its receive buffer holds.
class MeasuredStdioPort : public StdioCommPort {
 public:
  using StdioCommPort::StdioCommPort;
  size_t buffered() const { return received_.size(); }
};

TEST(StdioPort, ACallerSendingFasterThanTheDoorReadsCannotGrowTheBuffer) {
  int toDoor[2];
  ASSERT_EQ(pipe(toDoor), 0);
  const int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(devNull, 0);
  {
    MeasuredStdioPort port(toDoor[0], devNull);
    ASSERT_EQ(port.Open({}), 0);
    const std::string chunk(4096, 'k');
    for (int i = 0; i < 15; ++i) WriteAll(toDoor[1], chunk);
    ASSERT_TRUE(port.ReadChar());
    // Each round more arrives than is read, and the door never catches up.
    size_t largest = 0;
    for (int round = 0; round < 200; ++round) {
      WriteAll(toDoor[1], chunk);
      EXPECT_TRUE(port.CarrierPresent());
      for (int i = 0; i < 4000; ++i) ASSERT_TRUE(port.ReadChar());
      largest = std::max(largest, port.buffered());
    }
    EXPECT_LT(largest, 256u * 1024);  // 800 KB went through
  }
  close(toDoor[0]);
  close(toDoor[1]);
  close(devNull);
}

TEST(StdioPort, TerminalOnStdinIsRawWhileOpenAndRestoredOnClose) {
  int master = -1;
  int slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  termios before{};
  ASSERT_EQ(tcgetattr(slave, &before), 0);
  ASSERT_NE(before.c_lflag & ICANON, 0u);
  {
    StdioCommPort port(slave, slave);
    ASSERT_EQ(port.Open({}), 0);
    termios during{};
    ASSERT_EQ(tcgetattr(slave, &during), 0);
    EXPECT_EQ(during.c_lflag & (ICANON | ECHO), 0u);
    WriteAll(master, "k");
    EXPECT_EQ(ReadPort(port, 1), "k");  // no Enter needed
    port.Send("\xDB");
    EXPECT_EQ(ReadAvailable(master), "\xDB");
    port.Close();
    termios after{};
    ASSERT_EQ(tcgetattr(slave, &after), 0);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
  }
  close(master);
  close(slave);
}

TEST(MakeCommPort, PicksThePortFromTheChoiceOrTheSetting) {
  Settings stdio;
  stdio.comm = "stdio";
  EXPECT_NE(dynamic_cast<StdioCommPort*>(MakeCommPort({}, stdio).port.get()), nullptr);
  EXPECT_NE(dynamic_cast<TelnetCommPort*>(MakeCommPort("socket:7", stdio).port.get()), nullptr);
  EXPECT_NE(dynamic_cast<SerialCommPort*>(MakeCommPort({}, Settings{}).port.get()), nullptr);
  EXPECT_NE(dynamic_cast<SerialCommPort*>(MakeCommPort("serial", stdio).port.get()), nullptr);

  for (const char* bad : {"modem", "socket:", "socket:x1", "socket:-3", "Stdio "}) {
    const CommPortChoice choice = MakeCommPort(bad, Settings{});
    EXPECT_EQ(choice.port, nullptr) << bad;
    EXPECT_NE(choice.error.find(bad), std::string::npos) << choice.error;
  }
}

}  // namespace
}  // namespace platform
