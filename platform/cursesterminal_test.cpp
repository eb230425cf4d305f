#include "platform/cursesterminal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/descriptor_testing.h"
#include "platform/pckeys.h"
#include "platform/terminal_testing.h"
#include "platform/textscreen.h"

namespace platform {
namespace {

using namespace platform::testing;

// The terminal on a pty of the test's own.
class TerminalOnPty : public ::testing::Test {
 protected:
  void Open(const std::string& type, int rows = 25, int cols = 80) {
    ASSERT_TRUE(pty_.Open(rows, cols));
    terminal_ = CursesTerminal::Open(pty_.slave(), pty_.slave(), type);
    ASSERT_NE(terminal_, nullptr);
    Drain();
  }
  void TearDown() override { terminal_.reset(); }
  std::string Drain() { return pty_.Drain(); }
  // Types the bytes and returns what the terminal makes of them.
  std::vector<TerminalInput> Type(const std::string& bytes) {
    EXPECT_TRUE(pty_.Type(bytes, terminal_->PollFd()));
    std::vector<TerminalInput> inputs;
    while (const auto input = terminal_->Read()) inputs.push_back(*input);
    return inputs;
  }
  std::vector<int> Keys(const std::string& bytes) {
    std::vector<int> codes;
    for (const TerminalInput& input : Type(bytes)) {
      EXPECT_EQ(input.kind, TerminalInput::Kind::kKey);
      codes.push_back(input.key);
    }
    return codes;
  }

  TerminalPty pty_;
  std::unique_ptr<CursesTerminal> terminal_;
};

TEST_F(TerminalOnPty, KeysBecomePcKeyCodes) {
  Open("xterm");
  struct KeyCase {
    std::string bytes;
    std::vector<int> codes;
  };
  const std::vector<KeyCase> cases = {
      {"\x1bOP", {key::kF1}},
      {"\x1b[23~", {key::kF11}},
      {"\x1b[24~", {key::kF12}},
      {"\x1b[Z", {key::kShiftTab}},
      {"\x1b\x31", {0x7800}},  // Alt-1
      {"\x1b\x30", {0x8100}},  // Alt-0
      {"\x1bq", {0x1000}},     // Alt-Q
      {"\x1b\x1b", {key::kEscape, key::kEscape}},
      {"\n\r\t\x08\x7f", {key::kEnter, key::kEnter, key::kTab, key::kBackspace, key::kBackspace}},
      {"\x03\x1a", {3, 26}},                   // Ctrl-C and Ctrl-Z are keys, not signals
      {"\xe2\x96\x91\xc3\x87", {0xB0, 0x80}},  // light shade and C cedilla in code page 437
      // Letters with marks code page 437 lacks as the plain letter, curly quotes as plain ones.
      {"\xc4\x8d\xc5\x81\xe2\x80\x9c", {'c', 'L', '"'}},
  };
  for (const KeyCase& c : cases) EXPECT_EQ(Keys(c.bytes), c.codes) << c.bytes.substr(1);
  // A character with no form at all is not dropped unsaid: it comes as one the screen cannot show.
  const std::vector<TerminalInput> euro = Type(
      "\xe2\x82\xac"
      "x");
  ASSERT_EQ(euro.size(), 2u);
  EXPECT_EQ(euro[0].kind, TerminalInput::Kind::kUnshownCharacter);
  EXPECT_EQ(euro[1].kind, TerminalInput::Kind::kKey);
  EXPECT_EQ(euro[1].key, 'x');
}

TEST_F(TerminalOnPty, MouseReportsWhenAsked) {
  Open("xterm");
  ASSERT_TRUE(terminal_->EnableMouse());
  EXPECT_NE(Drain().find("\x1b[?1003h"), std::string::npos);  // every pointer movement too

  std::vector<TerminalInput> inputs = Type("\x1b[<0;10;5M");
  ASSERT_EQ(inputs.size(), 1u);
  EXPECT_EQ(inputs[0].kind, TerminalInput::Kind::kMouse);
  EXPECT_EQ(inputs[0].row, 5);
  EXPECT_EQ(inputs[0].col, 10);
  EXPECT_TRUE(inputs[0].leftPressed);
  EXPECT_FALSE(inputs[0].rightPressed);

  inputs = Type("\x1b[<0;10;5m\x1b[<2;3;7M");
  ASSERT_FALSE(inputs.empty());
  EXPECT_EQ(inputs.back().row, 7);
  EXPECT_EQ(inputs.back().col, 3);
  EXPECT_TRUE(inputs.back().rightPressed);

  // Off while another program has the terminal (it may not want the reports), on again after.
  terminal_->Suspend();
  EXPECT_NE(Drain().find("\x1b[?1003l"), std::string::npos);
  terminal_->Resume();
  EXPECT_NE(Drain().find("\x1b[?1003h"), std::string::npos);

  terminal_.reset();
  EXPECT_NE(Drain().find("\x1b[?1003l"), std::string::npos);  // and back off at the end
}

TEST_F(TerminalOnPty, SendsOnlyTheRowsThatChanged) {
  Open("xterm");
  CellBuffer cells;
  for (int row = 1; row <= 25; ++row) {
    const std::string text = "row" + std::to_string(row) + "!";
    for (size_t i = 0; i < text.size(); ++i)
      cells.Set(row, static_cast<int>(i) + 1, Cell{static_cast<uint8_t>(text[i]), 0x07});
  }
  terminal_->Draw(cells, 1, 1, false);
  const std::string first = Drain();
  EXPECT_NE(first.find("row1!"), std::string::npos);
  EXPECT_NE(first.find("row25!"), std::string::npos);

  terminal_->Draw(cells, 1, 1, false);
  EXPECT_EQ(Drain().find("row"), std::string::npos);

  cells.Set(12, 1, Cell{'R', 0x07});
  terminal_->Draw(cells, 1, 1, false);
  const std::string changed = Drain();
  EXPECT_NE(changed.find('R'), std::string::npos);
  EXPECT_EQ(changed.find("row1!"), std::string::npos);
  EXPECT_EQ(changed.find("row13!"), std::string::npos);

  // A message stands alone until the cells come back, drawn whole.
  terminal_->ShowMessage("Too small");
  const std::string message = Drain();
  EXPECT_NE(message.find("Too small"), std::string::npos);
  EXPECT_EQ(message.find("row"), std::string::npos);
  terminal_->Draw(cells, 1, 1, false);
  const std::string again = Drain();
  EXPECT_NE(again.find("row1!"), std::string::npos);
  EXPECT_NE(again.find("row25!"), std::string::npos);
}

TEST_F(TerminalOnPty, BrightColoursAsSixteenColoursWhereTheTerminalHasThem) {
  Open("xterm-256color");
  CellBuffer cells;
  cells.Set(1, 1, Cell{'A', MakeAttr(14, 1)});       // yellow on blue
  cells.Set(1, 2, Cell{'B', MakeAttr(4, 0, true)});  // blinking red on black
  terminal_->Draw(cells, 1, 1, false);
  const std::string shown = Drain();
  EXPECT_NE(shown.find("\x1b[93m\x1b[44mA"), std::string::npos) << shown;
  EXPECT_NE(shown.find("5m\x1b[31m\x1b[40mB"), std::string::npos) << shown;
}

// The offline toolkit's key texts are the same PC keys.
TEST(PcKeyTexts, PollTextsOfTheKeyCodes) {
  const std::pair<int, std::string> cases[] = {
      {'a', "a"},
      {key::kEnter, "\r"},
      {0x82, "\x82"},
      {key::kUp, std::string{'\0', 72}},
      {key::kF1, std::string{'\0', 59}},
      {key::kF10, std::string{'\0', 68}},
      {key::kF11, std::string{'\0', static_cast<char>(133)}},
      {key::kF12, std::string{'\0', static_cast<char>(134)}},
      {key::kShiftTab, std::string{'\0', 15}},
  };
  for (const auto& [code, text] : cases) {
    EXPECT_EQ(key::PollText(code), text) << code;
    EXPECT_EQ(key::OfPollText(text), code) << code;
  }
  EXPECT_EQ(key::OfPollText(""), 0);
  for (int n = 1; n <= 12; ++n) EXPECT_EQ(keys::Function(n), key::PollText(key::Function(n)));
  EXPECT_EQ(keys::Function(12), std::string({'\0', static_cast<char>(134)}));
  EXPECT_EQ(keys::kDelete, std::string({'\0', 83}));
}

}  // namespace
}  // namespace platform
