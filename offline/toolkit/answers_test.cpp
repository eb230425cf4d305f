#include "offline/toolkit/answers.h"

#include <optional>
#include <vector>

#include "offline/toolkit/screen_testing.h"
#include "platform/cellbuffer.h"

namespace toolkit {
namespace {

using namespace toolkit::testing;

namespace keys = platform::keys;

TEST(AnswersTest, NumberAnswerForms) {
  const struct {
    const char* typed;
    std::optional<double> value;
  } cases[] = {
      {"8", 8.0},
      {"  8  ", 8.0},
      {"", 0.0},
      {"    ", 0.0},
      {"-2.5", -2.5},
      {".08", 0.08},
      {"+3", 3.0},
      {"1.", 1.0},
      {"1e3", 1000.0},
      {"2.5D-1", 0.25},
      {"8%", std::nullopt},
      {"1,5", std::nullopt},
      {"12abc", std::nullopt},
      {"abc", std::nullopt},
      {".", std::nullopt},
      {"-", std::nullopt},
      {"1e", std::nullopt},
      {"1 2", std::nullopt},
      {"1e999", std::nullopt},
      {"$5", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ReadNumberAnswer(c.typed), c.value) << '"' << c.typed << '"';
}

TEST(AnswersTest, DepartmentAnswerHoldsOneItem) {
  const struct {
    const char* typed;
    std::optional<std::string> item;
  } cases[] = {
      {"Food", "Food"},
      {"   Food and Drink   ", "Food and Drink"},
      {"", ""},
      {"Food, Books", std::nullopt},
      {"Food,", std::nullopt},
      {"\"Food, Books\"", "Food, Books"},
      {"  \"  Books  \"  ", "  Books  "},
      {"\"Food\" Books", std::nullopt},
      {"\"Food\",Books", std::nullopt},
      {"\"no closing quote, still one", "no closing quote, still one"},
      {"5\" Disks", "5\" Disks"},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadItemAnswer(c.typed), c.item) << c.typed;
}

class LineAnswerTest : public ScreenTest {
 protected:
  std::string Answer(const std::vector<std::string>& typed, int row = 6, int col = 1) {
    screen.Locate(row, col);
    screen.PushKeys(typed);
    screen.PushKey(keys::kEnter);
    return LineAnswer(screen);
  }
};

TEST_F(LineAnswerTest, EditingKeys) {
  const struct {
    const char* name;
    std::vector<std::string> typed;
    std::string answer;
  } cases[] = {
      {"commas and quotes kept", {"a", ",", "\"", " ", "b", "'"}, "a,\" b'"},
      {"Backspace", {"a", "b", "c", keys::kBackspace}, "ab"},
      {"Backspace at the start", {"a", keys::kHome, keys::kBackspace}, "a"},
      {"Delete under the cursor", {"a", "b", "c", keys::kLeft, keys::kLeft, keys::kDelete}, "ac"},
      {"Home inserts in front", {"b", "c", keys::kHome, "a"}, "abc"},
      {"Left then type", {"a", "c", keys::kLeft, "b"}, "abc"},
      {"Right stops at the end", {"a", keys::kHome, keys::kRight, keys::kRight, "b"}, "ab"},
      {"End after Home", {"a", "b", keys::kHome, keys::kEnd, "c"}, "abc"},
      {"Insert switches to overwrite",
       {"a", "b", "c", keys::kHome, keys::kInsert, "X", "Y"},
       "XYc"},
      {"overwrite at the end appends", {"a", keys::kInsert, "b"}, "ab"},
      {"Insert twice inserts again",
       {"a", "c", keys::kLeft, keys::kInsert, keys::kInsert, "b"},
       "abc"},
      {"Escape empties the line", {"a", "b", keys::kEscape, "c"}, "c"},
      {"arrows and control keys are no text",
       {keys::kUp, keys::kDown, keys::kTab, keys::kPageUp, "\x01", "x"},
       "x"},
      {"nothing typed", {}, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Answer(c.typed), c.answer) << c.name;
    EXPECT_TRUE(screen.scriptDone()) << c.name;
  }
}

TEST_F(LineAnswerTest, EchoesInTheCurrentColourAndMovesToTheNextLine) {
  FillScreen('.', 0x17);
  screen.SetColor(12, 0);
  screen.PushText("hello");
  screen.PushKey(keys::kBackspace);
  screen.PushKey(keys::kBackspace);
  EXPECT_EQ(Answer({}, 6, 4), "hel");
  EXPECT_EQ(Row(6, 1, 10), "...hel  ..");
  EXPECT_TRUE(RowAttr(6, 4, 8, 0x0C));
  EXPECT_EQ(AttrAt(6, 9), 0x17);  // never reached by the answer
  EXPECT_EQ(screen.cursorRow(), 7);
  EXPECT_EQ(screen.cursorCol(), 1);
  EXPECT_FALSE(screen.cursorVisible());  // shown only while the answer is typed
}

TEST_F(LineAnswerTest, LongLineScrollsWithinItsRowAndStopsAt255) {
  FillScreen('.', 0x07);
  screen.PushText(std::string(300, 'x') + "0123456789");
  screen.PushSnapshot();
  screen.PushKey(keys::kHome);
  screen.PushSnapshot();
  const std::string answer = Answer({}, 10, 71);
  EXPECT_EQ(answer, std::string(255, 'x'));
  EXPECT_EQ(screen.errorTones(), 55);
  const platform::CellBuffer& atEnd = screen.snapshots()[0];
  EXPECT_EQ(atEnd.RowText(10, 71, 80),
            std::string(9, 'x') + ".");                       // the cursor cell, never written
  EXPECT_EQ(atEnd.RowText(11, 1, 80), std::string(80, '.'));  // nothing wrapped onto the next row
  EXPECT_EQ(atEnd.RowText(10, 1, 70), std::string(70, '.'));
  EXPECT_EQ(screen.snapshots()[1].RowText(10, 71, 80), std::string(10, 'x'));
}

TEST_F(LineAnswerTest, NumberAnswerAsksAgainUntilItIsANumber) {
  screen.Locate(6, 1);
  screen.PushText("8%\r8\r");
  EXPECT_EQ(NumberAnswer(screen), 8.0);
  EXPECT_EQ(Row(6, 1, 4), "? 8%");
  EXPECT_EQ(Row(7, 1, 15), "Redo from start");
  EXPECT_EQ(Row(8, 1, 4), "? 8 ");
  EXPECT_EQ(screen.cursorRow(), 9);
}

TEST_F(LineAnswerTest, DepartmentAnswerRefusesTwoItemsAndKeepsAQuotedOne) {
  screen.Locate(6, 1);
  screen.PushText("Food, Books\r\"Food, Books\"\r");
  EXPECT_EQ(DepartmentAnswer(screen), "Food, Books");
  EXPECT_EQ(Row(6, 1, 13), "? Food, Books");
  EXPECT_EQ(Row(7, 1, 15), "Redo from start");
  EXPECT_EQ(Row(8, 1, 15), "? \"Food, Books\"");
}

// In a long dialogue Escape asks before leaving it: "Stay" goes on with the line as it was and
// the screen as it was; "Leave" gives nothing. A current value comes up to be edited.
TEST_F(LineAnswerTest, DialogueLineLeavesOnlyWhenTheOwnerSaysSo) {
  FillScreen('.', 0x17);
  screen.SetColor(12, 0);
  screen.Locate(6, 1);
  screen.PushText("ab");
  screen.PushKey(keys::kEscape);
  screen.PushSnapshot();         // the question
  screen.PushKey(keys::kEnter);  // "Stay", highlighted first
  screen.PushSnapshot();
  screen.PushText("c");
  screen.PushKey(keys::kEnter);
  EXPECT_EQ(DialogueLine(screen), "abc");
  bool asked = false;
  for (int row = 1; row <= 25; ++row) {
    asked =
        asked || screen.snapshots()[0].RowText(row).find("without saving?") != std::string::npos;
  }
  EXPECT_TRUE(asked);
  EXPECT_EQ(screen.snapshots()[1].RowText(12, 1, 80), std::string(80, '.'));  // the box is gone
  EXPECT_EQ(Row(6, 1, 5), "abc..");
  EXPECT_TRUE(RowAttr(6, 1, 3, 0x0C));

  struct Case {
    const char* name;
    std::vector<std::string> keys;
    bool leaves;
  } cases[] = {
      {"Right to Leave, Enter", {keys::kRight, keys::kEnter}, true},
      {"L moves to Leave", {"l", keys::kEnter}, true},
      {"Escape in the box stays", {keys::kEscape}, false},
      {"Enter stays", {keys::kEnter}, false},
  };
  for (const Case& c : cases) {
    screen.Locate(6, 1);
    screen.PushText("typed");
    screen.PushKey(keys::kEscape);
    screen.PushKeys(c.keys);
    if (!c.leaves) screen.PushKey(keys::kEnter);
    const std::optional<std::string> line = DialogueLine(screen);
    EXPECT_EQ(line.has_value(), !c.leaves) << c.name;
    EXPECT_TRUE(screen.scriptDone()) << c.name;
  }

  struct Edit {
    std::vector<std::string> keys;
    std::string typed;  // after the keys
    std::string line;
  } edits[] = {
      {{keys::kBackspace}, "Y", "Fine teaY"},
      {{keys::kEnd}, " and cakes", "Fine teas and cakes"},
      {{}, "Cakes", "Cakes"},  // typed first: it replaces the line
      {{}, "", "Fine teas"},
  };
  for (const Edit& e : edits) {
    screen.Locate(10, 1);
    screen.PushKeys(e.keys);
    screen.PushText(e.typed);
    screen.PushKey(keys::kEnter);
    EXPECT_EQ(DialogueLine(screen, {.initial = "Fine teas"}), e.line);
  }
}

}  // namespace
}  // namespace toolkit
