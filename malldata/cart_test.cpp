/*
 * Checks the cart record layout against bytes placed by hand, then the limits of an order line,
 * then the file operations on real files. CartFixture supplies the records for the layout and file
 * tests without calling SerializeCartLine, so a mistake shared by reader and writer would still
 * show. The file tests pass these raw bytes in through WriteRaw or compare them through ReadRaw,
 * which ties the expected record numbers and counts to exact file contents.
 */
#include "malldata/cart.h"

#include <array>

#include "malldata/malldata_testing.h"
#include "platform/text.h"

namespace malldata {
namespace {

using testing::Bytes;
using testing::Place;

// A stock number shorter than 10 characters keeps the blanks behind it, so "A" and "DELETED" come
// out padded as in a real record. The numbers are stored low byte first.
std::string CartFixture(const std::string& stock) {
  std::string r(132, ' ');
  Place(r, 0, stock);
  Place(r, 10, "Fiction");
  Place(r, 40, "A novel of the sea");
  Place(r, 120, Bytes({0x33, 0x33, 0x33, 0x33, 0x33, 0xF3, 0x33, 0x40}));  // 19.95
  Place(r, 128, Bytes({0x02, 0x00}));                                      // quantity 2
  Place(r, 130, Bytes({0x18, 0x00}));                                      // weight 24
  return r;
}

TEST(CartLineTest, ParsesAndWritesTheHandBuiltRecord) {
  const std::string fixture = CartFixture("BK-001");
  Result<CartLine> line = ParseCartLine(fixture);
  ASSERT_TRUE(line.ok());
  EXPECT_EQ(line->stockNumber, "BK-001    ");
  EXPECT_EQ(line->department, platform::FitText("Fiction", 30));
  EXPECT_EQ(platform::TrimRight(line->description), "A novel of the sea");
  // Exact comparison is right here: the eight bytes are taken over as they are, with no arithmetic
  // on them.
  EXPECT_EQ(line->amount, 19.95);
  EXPECT_EQ(line->quantity, 2);
  EXPECT_EQ(line->weight, 24);
  EXPECT_FALSE(IsDeleted(*line));
  EXPECT_EQ(SerializeCartLine(*line), fixture);

  MarkDeleted(*line);
  EXPECT_TRUE(IsDeleted(*line));
  EXPECT_EQ(SerializeCartLine(*line), CartFixture("DELETED   "));
  // One byte short of a record is already refused.
  EXPECT_FALSE(ParseCartLine(fixture.substr(0, 131)).ok());
}

TEST(CartLineTest, OrderLineTakesTheProductFieldsAndRefusesWhatDoesNotFit) {
  ProductRecord p;
  p.stockNumber = platform::FitText("BK-001", 10);
  p.department = platform::FitText("Fiction", 30);
  p.description[0] = platform::FitText("A novel", 80);
  p.description[1] = platform::FitText("second line", 80);
  p.weightOunces = 12;
  Result<CartLine> line = MakeCartLine(p, 3, 1.5);
  ASSERT_TRUE(line.ok());
  EXPECT_EQ(line->stockNumber, p.stockNumber);
  EXPECT_EQ(line->department, p.department);
  EXPECT_EQ(line->description, p.description[0]);
  EXPECT_EQ(line->amount, 4.5);
  EXPECT_EQ(line->quantity, 3);
  EXPECT_EQ(line->weight, 36);
  // The last quantity that fits at 12 ounces: 2730 x 12 = 32760, while 2731 x 12 = 32772 passes
  // the limit of 32767.
  EXPECT_EQ(MakeCartLine(p, 2730, 1)->weight, 32760);
  EXPECT_EQ(MakeCartLine(p, 2731, 1).failure().code, platform::failure::kOverflow);
  // Without weight only the quantity limit is left to fail.
  p.weightOunces = 0;
  EXPECT_TRUE(MakeCartLine(p, 32767, 1).ok());
  EXPECT_FALSE(MakeCartLine(p, 32768, 1).ok());
}

class CartFileTest : public testing::MallDirTest {};

TEST_F(CartFileTest, ReadersSkipDeletedLinesAndKeepRecordNumbers) {
  // Written in lower case and opened as "1.ORD", so the test also needs the lookup to ignore case.
  WriteRaw("1.ord", CartFixture("A") + CartFixture("DELETED") + CartFixture("C"));
  Result<std::vector<NumberedCartLine>> lines = ReadCartLines(In("1.ORD"));
  ASSERT_TRUE(lines.ok());
  ASSERT_EQ(lines->size(), 2u);
  EXPECT_EQ((*lines)[0].number, 1);
  EXPECT_EQ((*lines)[1].number, 3);
  EXPECT_EQ(platform::TrimRight((*lines)[1].line.stockNumber), "C");
  // The count includes the deleted record, unlike the list of two.
  EXPECT_EQ(*CartLineCount(In("1.ORD")), 3);
}

TEST_F(CartFileTest, AppendGoesAfterTheLastRecordAndRewriteStaysInPlace) {
  CartLine line = *ParseCartLine(CartFixture("A"));
  EXPECT_EQ(*AppendCartLine(In("2.ORD"), line), 1);
  line.stockNumber = platform::FitText("B", 10);
  EXPECT_EQ(*AppendCartLine(In("2.ORD"), line), 2);
  Result<CartLine> first = ReadCartLine(In("2.ORD"), 1);
  ASSERT_TRUE(first.ok());
  MarkDeleted(*first);
  ASSERT_TRUE(WriteCartLine(In("2.ORD"), 1, *first).ok());
  // Comparing the whole file shows that the rewrite of record 1 left record 2 and the length
  // alone.
  EXPECT_EQ(ReadRaw("2.ORD"), CartFixture("DELETED") + CartFixture("B"));
  EXPECT_EQ(*AppendCartLine(In("2.ORD"), line), 3);  // a deleted line keeps its place
  // With three records, 4 is the first number outside the range for reading.
  EXPECT_EQ(ReadCartLine(In("2.ORD"), 4).failure().code, platform::failure::kBadRecordNumber);
}

TEST_F(CartFileTest, DamagedOrMissingCartsAreHandled) {
  EXPECT_EQ(ReadCartLines(In("9.ORD")).failure().code, platform::failure::kFileNotFound);
  // The same missing file is a failure to the list but simply 0 to the count.
  EXPECT_EQ(*CartLineCount(In("9.ORD")), 0);
  WriteRaw("3.ORD", "");
  EXPECT_TRUE(ReadCartLines(In("3.ORD"))->empty());
  // 1.5 records: the count rounds to the even 2, the cut record reads with zeros.
  WriteRaw("4.ORD", CartFixture("A") + CartFixture("B").substr(0, 66));
  EXPECT_EQ(*CartLineCount(In("4.ORD")), 2);
  Result<std::vector<NumberedCartLine>> lines = ReadCartLines(In("4.ORD"));
  ASSERT_TRUE(lines.ok());
  ASSERT_EQ(lines->size(), 2u);
  // The cut record ends at byte 66, inside the description, so the amount at offset 120 consists
  // wholly of filled-in zeros.
  EXPECT_EQ((*lines)[1].line.amount, 0);
  // 2.5 records round to 2.
  WriteRaw("5.ORD", CartFixture("A") + CartFixture("B") + CartFixture("C").substr(0, 66));
  // 330 / 132 = 2.5 goes to the even neighbour 2, so here the half record is not counted, whereas
  // 1.5 went up.
  EXPECT_EQ(*CartLineCount(In("5.ORD")), 2);
}

}  // namespace
}  // namespace malldata
