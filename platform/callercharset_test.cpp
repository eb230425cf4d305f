#include "platform/callercharset.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/cp437.h"

namespace platform {
namespace {

// Every byte a UTF-8 caller typed, read through the port until nothing more comes.
std::string ReadAll(CommPort& port) {
  std::string keys;
  while (const auto key = port.ReadChar()) keys.push_back(static_cast<char>(*key));
  return keys;
}

TEST(CallerCharset, OutputBecomesUnicodeWithControlsAndEscapesUnchanged) {
  const struct {
    std::string cp437;
    std::string utf8;
  } cases[] = {
      {"\xC9\xCD\xBB", "\u2554\u2550\u2557"},  // a double frame
      {"\x1b[12;37f\x1b[1;33;40m\xB0\x1b[0m", "\x1b[12;37f\x1b[1;33;40m\u2591\x1b[0m"},
      {"caf\x82\r\n\a\b \b\f", "caf\u00e9\r\n\a\b \b\f"},  // line controls stay controls
      {std::string("line\0", 5), std::string("line\0", 5)},
      {"\x7f\xff\xfe", "\u2302\u00a0\u25a0"},  // DEL is the house, 0xFF a no-break space
      {"", ""},
  };
  for (const auto& c : cases) {
    std::string out = "kept ";
    AppendCp437AsUtf8(out, c.cp437);
    EXPECT_EQ(out, "kept " + c.utf8);
  }
  // Every byte from 0x7F up is its code page character, and no translated text holds 0xFF (which
  // telnet would have to double).
  for (int byte = 0x7F; byte < 0x100; ++byte) {
    std::string out;
    AppendCp437AsUtf8(out, std::string(1, static_cast<char>(byte)));
    std::string expected;
    AppendUtf8(expected, Cp437ToUnicode(static_cast<uint8_t>(byte)));
    EXPECT_EQ(out, expected) << byte;
    EXPECT_EQ(out.find('\xff'), std::string::npos) << byte;
  }
}

TEST(CallerCharset, TypedCharactersArriveAsCodePageBytesOrNotAtAll) {
  const struct {
    std::string typed;
    std::string arrives;
  } cases[] = {
      {"abc\r", "abc\r"},
      {"\u00e9", "\x82"},  // e acute
      {"\u00c7\u00e0\u00df\u00a3", "\x80\x85\xe1\x9c"},
      {"\u2550\u2591", "\xcd\xb0"},  // box drawing, shade
      {"\x1b[A", "\x1b[A"},          // a cursor key's sequence
      {"a\u20acb", "ab"},            // the euro has no byte
      {"a\U0001F600b", "ab"},        // nor has an emoji
      {"\u263a\u2190\u2302", ""},    // shown at control bytes: never ESC or DEL
      {"a\xc3z", "az"},              // a sequence cut short by ASCII
      {"\xa9x\xff", "x"},            // stray continuation, invalid byte
      {"\xc1\xa9\xe0\x80\xa9", ""},  // overlong forms
      {"\xed\xa0\x80", ""},          // a surrogate
  };
  for (const auto& c : cases) {
    TestCommPort line;
    line.Open({});
    CallerCharsetPort port(line);
    port.SetCharset(CallerCharset::kUtf8);
    line.QueueInput(c.typed);
    EXPECT_EQ(ReadAll(port), c.arrives) << c.typed;
  }
}

TEST(CallerCharset, ACharacterSplitAcrossReadsStillArrives) {
  TestCommPort line;
  line.Open({});
  CallerCharsetPort port(line);
  port.SetCharset(CallerCharset::kUtf8);
  line.QueueInput("\xe2\x95");
  EXPECT_FALSE(port.ReadChar());
  line.QueueInput("\x90");
  EXPECT_EQ(port.ReadChar(), 0xCD);
  // Clearing the receive buffer forgets half a character.
  line.QueueInput("\xc3");
  EXPECT_FALSE(port.ReadChar());
  port.ClearReceiveBuffer();
  line.QueueInput(
      "\xa9"
      "A");
  EXPECT_EQ(ReadAll(port), "A");
}

TEST(CallerCharset, CodePageCallersAndTransfersPassRaw) {
  TestCommPort line;
  line.Open({});
  CallerCharsetPort port(line);
  std::string every;
  for (int byte = 0; byte < 256; ++byte) every.push_back(static_cast<char>(byte));

  port.Send(every);  // a code page 437 terminal
  EXPECT_EQ(line.TakeSent(), every);
  line.QueueInput(every);
  EXPECT_EQ(ReadAll(port), every);

  port.SetCharset(CallerCharset::kUtf8);
  port.SetTransferMode(true);  // a transfer's binary data, both ways
  port.Send(every);
  EXPECT_EQ(line.TakeSent(), every);
  line.QueueInput(every);
  EXPECT_EQ(ReadAll(port), every);
  port.SetTransferMode(false);
  port.Send("\xcd");
  EXPECT_EQ(line.TakeSent(), "\u2550");
}

TEST(CallerCharset, TheLinesCarrierSignalIsPassedOn) {
  TestCommPort line;
  line.Open({});
  CallerCharsetPort port(line);
  port.EnableCarrierSignal(true);
  port.Send("x");
  EXPECT_FALSE(port.CarrierLossSignalled());
  line.DropCarrier();
  port.Send("x");
  EXPECT_TRUE(port.CarrierLossSignalled());
  EXPECT_FALSE(line.CarrierLossSignalled());
  port.ClearCarrierSignal();
  EXPECT_FALSE(port.ReadChar());
  EXPECT_TRUE(port.CarrierLossSignalled());
  EXPECT_FALSE(port.CarrierPresent());
}

}  // namespace
}  // namespace platform
