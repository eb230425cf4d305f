// Callers on UTF-8 terminals: the whole session a code page 437 caller gets, translated at the
// line; what they type comes back in code page 437. A code page 437 caller's bytes do not change.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <regex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "door/mall/mall_testing.h"
#include "door/mall/shop_testing.h"
#include "door/portico/graphics.h"
#include "platform/cp437.h"
#include "platform/settings.h"
#include "platform/text.h"

namespace mall::testing {
namespace {

const std::string kQuery = "\x1b[6n";

// `sent` without the character-set probe and its erasure, which only the detection sends.
std::string WithoutProbe(std::string sent) {
  const std::string probe =
      std::string(portico::kCharsetProbe) + std::string(portico::kCharsetProbeErase);
  const size_t at = sent.find(probe);
  EXPECT_NE(at, std::string::npos);
  if (at != std::string::npos) sent.erase(at, probe.size());
  EXPECT_EQ(sent.find(portico::kCharsetProbe), std::string::npos);  // sent once only
  return sent;
}

// `sent` with the bullet before "Detecting Graphics.." as a blank, the way it goes out under the
// auto setting, while the terminal's character set is not known yet.
std::string WithTheBulletBlank(std::string sent) {
  const size_t at = sent.find(
      "\xFE"
      "Detecting Graphics..");
  EXPECT_NE(at, std::string::npos);
  if (at != std::string::npos) sent[at] = ' ';
  return sent;
}

// The code page 437 bytes of UTF-8 text; false when it is not valid UTF-8 or holds a character
// code page 437 has no byte for.
bool BackToCp437(const std::string& utf8, std::string& cp437) {
  cp437.clear();
  for (size_t at = 0; at < utf8.size();) {
    const auto lead = static_cast<uint8_t>(utf8[at]);
    const int length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : 0;
    if (length == 0 || at + length > utf8.size()) {
      ADD_FAILURE() << "at " << at << ": " << utf8.substr(at > 40 ? at - 40 : 0, 80);
      return false;
    }
    char32_t ch = length == 1 ? lead : lead & (length == 2 ? 0x1F : 0x0F);
    for (int i = 1; i < length; ++i) {
      const auto next = static_cast<uint8_t>(utf8[at + i]);
      if ((next & 0xC0) != 0x80) return false;
      ch = (ch << 6) | (next & 0x3F);
    }
    if (length > 1 && ch < (length == 2 ? 0x80u : 0x800u)) return false;  // overlong
    const int byte = ch < 0x80 ? static_cast<int>(ch) : platform::UnicodeToCp437(ch);
    if (byte < 0) {
      ADD_FAILURE() << "at " << at << ": U+" << std::hex << uint32_t{ch};
      return false;
    }
    cp437.push_back(static_cast<char>(byte));
    at += static_cast<size_t>(length);
  }
  return true;
}

class Utf8CallerTest : public ::testing::Test {
 protected:
  Utf8CallerTest() {
    mall.WriteDropFiles();
    mall.WriteScreenFiles();
    auto products = ToyBarnProducts();
    products[1].description[0] = platform::FitText("Caf\x82 noir, a book of recipes", 80);
    AddToyBarn(mall, products);
  }
  DoorRun Run(std::vector<Step> script, bool utf8Terminal, const char* charset) {
    RunOptions options;
    options.utf8Terminal = utf8Terminal;
    options.settings.callerCharset = charset;
    return DoorRun(mall, std::move(script), std::move(options));
  }
  MallDir mall;
};

// The main menu, the store directory, a store front and one product screen, then out.
std::vector<Step> AWalkThroughTheMall() {
  return IntoTheStore({Keys("3"), Keys("2\r"), Keys("x"), Enter(), Keys("9"), Keys("Q")});
}

TEST_F(Utf8CallerTest, ACodePageCallerReceivesTheSameBytesAsWithoutTheProbe) {
  const DoorRun asked = Run(AWalkThroughTheMall(), false, "auto");
  const DoorRun told = Run(AWalkThroughTheMall(), false, "cp437");
  ASSERT_FALSE(asked.scriptUsedUp);
  ASSERT_EQ(asked.snapshots.size(), told.snapshots.size());
  EXPECT_EQ(WithoutProbe(asked.sent), WithTheBulletBlank(told.sent));
  EXPECT_EQ(told.sent.find(portico::kCharsetProbe), std::string::npos);
  // The frames are the code page's own bytes, as before.
  EXPECT_NE(told.sent.find("\xC9\xCD\xCD"), std::string::npos);
  EXPECT_EQ(told.sent.find("\u2550"), std::string::npos);
}

TEST_F(Utf8CallerTest, AUtf8CallerGetsTheSameSessionInUnicode) {
  const DoorRun utf8 = Run(AWalkThroughTheMall(), true, "auto");
  const DoorRun cp437 = Run(AWalkThroughTheMall(), false, "cp437");
  ASSERT_FALSE(utf8.scriptUsedUp);
  ASSERT_EQ(utf8.snapshots.size(), cp437.snapshots.size());
  // Until the terminal has answered its character set is not known: the bullet before
  // "Detecting Graphics.." stays blank, and the clear after the detection wipes the line.
  const std::string line = WithoutProbe(utf8.sent);
  const size_t query = line.find(kQuery);
  ASSERT_EQ(line.substr(0, query), WithTheBulletBlank(cp437.sent.substr(0, query)));
  std::string back;
  ASSERT_TRUE(BackToCp437(line.substr(query), back));
  EXPECT_EQ(back, cp437.sent.substr(query));
  // The main menu's double frames (the snapshot of the first key typed into it).
  const std::string& menu = utf8.snapshots[1].sent;
  for (const char* frame : {"\u2554\u2550\u2550", "\u2557", "\u255a", "\u255d", "\u2551", "\u2561",
                            "\u2591\u2591", "\u250c\u2500"})
    EXPECT_NE(menu.find(frame), std::string::npos) << frame;
  EXPECT_EQ(menu.find('\xCD'), std::string::npos);
  EXPECT_NE(line.find("Caf\u00e9 noir"), std::string::npos);  // the product text, translated

  // Told by the setting: no probe, and UTF-8 from the first byte.
  const DoorRun told = Run(AWalkThroughTheMall(), false, "utf8");
  ASSERT_TRUE(BackToCp437(told.sent, back));
  EXPECT_EQ(back, cp437.sent);
  EXPECT_EQ(told.sent.substr(told.sent.find(kQuery)), line.substr(query));
}

TEST_F(Utf8CallerTest, AnEAcuteTypedIntoTheKeywordSearchFindsTheProductHoldingIt) {
  // "é" alone finds the book; "café" too, echoed one column a character; a euro sign, which
  // the code page has not, is dropped and leaves "caf", which matches nothing else.
  const DoorRun run =
      Run(IntoTheStore({Keys("4"), Keys("\xC3\xA9\r"), Keys("x"), Enter(), Keys("4"),
                        Keys("caf\xC3\xA9\r"), Keys("x"), Enter(), Keys("4"), Keys("\u20accaf\r"),
                        Keys("x"), Enter(), Keys("9"), Keys("Q")}),
          true, "auto");
  ASSERT_FALSE(run.scriptUsedUp);
  ASSERT_EQ(run.snapshots.size(), 18u);
  const std::string bookAt = At(3, 10) + Ansi(4, 7) + "B1";
  EXPECT_NE(run.snapshots[6].sent.find(bookAt), std::string::npos);
  EXPECT_NE(run.snapshots[10].sent.find(bookAt), std::string::npos);
  EXPECT_NE(run.snapshots[14].sent.find(bookAt), std::string::npos);
  EXPECT_EQ(run.snapshots[6].sent.find(At(3, 10) + Ansi(4, 7) + "T1"), std::string::npos);
  // The echo: each character at its own column, "é" right after "f".
  const std::regex echo(std::string("\\x1b\\[(\\d+);(\\d+)f\\x1b\\[1;33;44mf\\x1b\\[0m") +
                        "\\x1b\\[(\\d+);(\\d+)f\\x1b\\[1;33;44m\xC3\xA9\\x1b\\[0m");
  std::smatch found;
  const std::string& typed = run.snapshots[10].sent;
  ASSERT_TRUE(std::regex_search(typed, found, echo)) << typed;
  EXPECT_EQ(found[1], found[3]);
  EXPECT_EQ(std::stoi(found[4]), std::stoi(found[2]) + 1);
  const std::string line = WithoutProbe(run.sent);
  std::string back;
  EXPECT_TRUE(BackToCp437(line.substr(line.find(kQuery)), back));
}

}  // namespace
}  // namespace mall::testing
