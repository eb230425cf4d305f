#include "offline/stocker/add.h"

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "malldata/product.h"
#include "malldata/store.h"
#include "offline/stocker/mainmenu.h"
#include "offline/stocker/stocker_testing.h"
#include "platform/dosfs.h"
#include "platform/goldenscreen_testing.h"
#include "platform/status.h"
#include "platform/tempdir_testing.h"
#include "platform/text.h"
#include "platform/textscreen.h"

namespace stocker::testing {
namespace {

constexpr double kToday = 2449884;  // 15 June 1995

class AddTest : public EditorTest {
 protected:
  // The fourteen answers of the add dialogue, before its confirmation.
  void AddAnswers(std::initializer_list<std::string> answers) {
    ASSERT_EQ(answers.size(), 14u);
    MenuItem(1);
    Answers(answers);
  }
};

TEST_F(AddTest, AnEmptyFileGetsRecordOneThenRecordTwoByteForByte) {
  AddAnswers({"12", "Toys", "Acme Kites", "Red kite", "with a tail", "", "", "", "12.5", "19.95",
              "9999999999", "y", "12.5", "30"});
  LookThenAnswer("");  // an empty confirmation appends
  AddAnswers({"BK-2", "Books", "Press", "A book", "", "", "", "", "", "7", "3", "N", "0", "0"});
  Answers({"Y"});
  AddAnswers({"GONE", "", "", "", "", "", "", "", "1", "1", "1", "N", "0", "0"});
  Answers({"n"});  // discarded
  MenuItem(5);
  MainMenu(session);
  ASSERT_TRUE(screen.scriptDone());

  ProductRecord first;
  first.stockNumber = "12        ";
  first.department = platform::FitText("Toys", 30);
  first.vendor = platform::FitText("Acme Kites", 30);
  first.description = {platform::FitText("Red kite", 80), platform::FitText("with a tail", 80),
                       std::string(80, ' '), std::string(80, ' '), std::string(80, ' ')};
  first.weightOunces = 12;  // 12.5 rounds half to even
  first.amount = 19.95;
  first.inventory = 9999999999.0;
  first.onSale = 'y';
  first.salePrice = 12.5;
  first.saleStart = kToday;
  first.saleEnd = kToday + 30;
  ProductRecord second;
  second.stockNumber = platform::FitText("BK-2", 10);
  second.department = platform::FitText("Books", 30);
  second.vendor = platform::FitText("Press", 30);
  second.description[0] = platform::FitText("A book", 80);
  second.weightOunces = 0;  // an empty answer is 0
  second.amount = 7;
  second.inventory = 3;
  second.onSale = 'N';
  second.saleStart = kToday;  // N and 0 days still date the sale today
  second.saleEnd = kToday;
  const std::string bytes = ProductFileBytes();
  ASSERT_EQ(bytes.size(), 2 * 513u);
  EXPECT_EQ(bytes.substr(0, 513), malldata::SerializeProduct(first));
  EXPECT_EQ(bytes.substr(513), malldata::SerializeProduct(second));
  // 9999999999 exactly, and the sale end day, as the bytes of the file.
  EXPECT_EQ(bytes.substr(480, 8), std::string("\x00\x00\xF8\x1F\x5F\xA0\x02\x42", 8));
  EXPECT_EQ(bytes.substr(497, 8), std::string("\x00\x00\x00\x00\xFD\xB0\x42\x41", 8));

  // A sale of 30 days from day D is on in the door through day D + 29.
  EXPECT_TRUE(malldata::IsOnSale(Stored(1), kToday + 29));
  EXPECT_FALSE(malldata::IsOnSale(Stored(1), kToday + 30));

  ASSERT_EQ(screen.snapshots().size(), 1u);
  // The confirmation: every answer, the stock count of ten digits and the sale end month first.
  EXPECT_TRUE(platform::testing::MatchesGoldenScreen(
      screen.snapshots()[0], "offline/stocker/testdata/confirmation.screen"));
}

TEST_F(AddTest, AWeightBeyondSixteenBitsIsAskedAgainWithAMessage) {
  MenuItem(1);
  Answers({"W1", "", "", "", "", "", "", ""});
  Answers({"40000"});
  LookThenAnswer("7.5");  // 8 after rounding half to even
  Answers({"1", "1", "N", "0", "0", ""});
  MenuItem(5);
  MainMenu(session);
  EXPECT_EQ(Stored(1).weightOunces, 8);
  EXPECT_TRUE(SnapshotShows(0, "A weight is a number of ounces from 0 to 32,767."));
  EXPECT_TRUE(SnapshotShows(0, " Please Enter the Weight of this Product:"));
}

// Prices as owners write them are taken as they meant them; what is no number, or no price,
// stock or sale length a product can have, is asked again with the reason.
TEST_F(AddTest, NumberAnswersAreAskedAgainUntilTheyFit) {
  MenuItem(1);
  Answers({"P1", "", "", "", "", "", "", ""});
  Answers({"-2", "12"});       // weight
  Answers({"abc", "-19.95"});  // price
  LookThenAnswer("$1,295.00");
  Answers({"-1", "2.5", "1,000"});        // stock
  Answers({"Y", "$19.95", "-30", "30"});  // on sale, sale price, days
  Answers({""});
  MenuItem(5);
  MainMenu(session);
  ASSERT_TRUE(screen.scriptDone());
  const ProductRecord p = Stored(1);
  EXPECT_EQ(p.weightOunces, 12);
  EXPECT_EQ(p.amount, 1295);
  EXPECT_EQ(p.inventory, 1000);
  EXPECT_EQ(p.salePrice, 19.95);
  EXPECT_EQ(p.saleEnd, kToday + 30);
  EXPECT_TRUE(SnapshotShows(0, "A price is a number of dollars from 0 to 999,999.99."));
  EXPECT_TRUE(SnapshotShows(0, " Please Enter the Cost of this Product:"));
}

// Escape, answered "Leave", ends the dialogue and adds nothing; "Stay" goes on where it was.
TEST_F(AddTest, EscapeLeavesTheDialogueWithoutAddingAfterAQuestion) {
  MenuItem(1);
  Answers({"P1", "Toys", "Acme"});
  screen.PushKeys({platform::keys::kEscape, platform::keys::kEnter});  // "Stay"
  Answers({"A kite", "", "", "", "", "1"});
  screen.PushText("9.95");
  screen.PushKeys({platform::keys::kEscape, platform::keys::kRight, platform::keys::kEnter});
  MenuItem(5);
  MainMenu(session);
  ASSERT_TRUE(screen.scriptDone());
  EXPECT_FALSE(platform::FileExists(session.ProductFile()));
}

TEST_F(AddTest, TheDepartmentScreenListsTheStoreDepartments) {
  malldata::StoreRecord store;
  for (int slot = 0; slot < malldata::kDepartmentSlots; ++slot) {
    store.departments[slot] = platform::FitText("Dept " + std::to_string(slot + 1), 30);
  }
  ASSERT_TRUE(malldata::WriteStoreFile(session.StoreFile(), store).ok());
  MenuItem(1);
  Answers({"A1"});
  LookThenAnswer("Dept 3");
  Answers({"", "", "", "", "", "", "1", "1", "1", "N", "0", "0", "N"});
  MenuItem(5);
  MainMenu(session);
  // The departments in two columns (odd slots on the left, even ones at column 40, rows 9 to 13),
  // the help lines in the grey box, and the blanks of the answer.
  EXPECT_TRUE(platform::testing::MatchesGoldenScreen(screen.snapshots().at(0),
                                                     "offline/stocker/testdata/department.screen"));
  EXPECT_FALSE(platform::FileExists(session.ProductFile()));  // answered N
}

TEST_F(AddTest, AProductFileThatCannotBeWrittenStopsTheEditor) {
  std::filesystem::create_directory(directory.path() + "/SHOP1.DPT");
  AddAnswers({"W1", "", "", "", "", "", "", "", "1", "1", "1", "N", "0", "0"});
  Answers({""});
  try {
    MainMenu(session);
    ADD_FAILURE() << "the append did not fail";
  } catch (const EditorFailure& failure) {
    EXPECT_NE(std::string(failure.what()).find("SHOP1.DPT"), std::string::npos) << failure.what();
  }
}

}  // namespace
}  // namespace stocker::testing
