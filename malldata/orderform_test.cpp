/*
 * Pins down the exact results of pricing an order, printing its form and storing it in order
 * files. Most tests take a made-up store and two cart lines, have ComputeTotals fill in the
 * order's totals and names, and only then print or append the form, because the form prints what
 * that call left in the order. The file tests work in the fixture's own directory and compare raw
 * bytes and rights bits as well as what SplitOrders reads back. Failing and competing writers run
 * in forked children that report through their exit codes, so that a lowered file size limit does
 * not reach the test process.
 */
#include "malldata/orderform.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <optional>

#include "malldata/malldata_testing.h"
#include "platform/text.h"

namespace malldata {
namespace {

// A store that ships by U.S. Mail and UPS Ground, charges 8% tax in IL and an extra for checks
// and cards.
StoreRecord CornerBooks() {
  StoreRecord s;
  s.storeName = platform::FitText("Corner Books", 80);
  s.mailingAddress = platform::FitText("12 Main St", 80);
  s.cityStateZip = platform::FitText("Springfield, IL 62701", 80);
  s.phone = platform::FitText("217-555-0100", 40);
  // The flags mix 'Y' and 'y' on purpose: the tests below get U.S. Mail and checks from the one,
  // UPS Ground and Visa from the other, so both cases have to count as yes.
  s.shipsUsPostal = 'Y';
  s.usPostalBase = 3.5;
  s.usPostalPerOunce = 0.25;
  s.shipsUpsGround = 'y';
  s.upsGroundBase = 0.75;
  s.taxRate = 8;
  s.taxState = "IL";
  s.acceptsChecks = 'Y';
  s.checkExtra = 2;
  s.acceptsVisa = 'y';
  s.creditCardExtra = 1.5;
  s.acceptsMoneyOrders = 'Y';
  s.acceptsCod = 'N';
  return s;
}

CartLine Line(const std::string& stock, const std::string& department,
              const std::string& description, double amount, int quantity, int weight) {
  // The texts are fitted to widths of 10, 30 and 80 characters, and the expected forms rely on
  // that padding: "BK-001" is followed by four blanks of its own field before the form's gap to
  // "Department".
  CartLine l;
  l.stockNumber = platform::FitText(stock, 10);
  l.department = platform::FitText(department, 30);
  l.description = platform::FitText(description, 80);
  l.amount = amount;
  // A cart line holds quantity and weight in 16 bits, so an argument above 32767 would not arrive
  // as given; the overflow test uses exactly that largest value.
  l.quantity = static_cast<int16_t>(quantity);
  l.weight = static_cast<int16_t>(weight);
  return l;
}

// Two books: 19.95 (12 oz) and 5.50 (4 oz).
std::vector<NumberedCartLine> NovelAndMaps() {
  return {{1, Line("BK-001", "Fiction", "A novel of the sea", 19.95, 1, 12)},
          {2, Line("BK-002", "History", "Maps", 5.50, 1, 4)}};
}

// Street, city and phone differ between the two addresses, so a form that swapped the ship-to and
// bill-to blocks would not match. The names are the same in both.
CheckoutOrder Addresses() {
  CheckoutOrder o;
  o.shipToName = "Jo Caller";
  o.shipToStreet = "1 Elm St";
  o.shipToCityStateZip = "Peoria, IL 61602";
  o.shipToPhone = "309-555-0101";
  o.billToName = "Jo Caller";
  o.billToStreet = "PO Box 9";
  o.billToCityStateZip = "Peoria, IL 61603";
  o.billToPhone = "309-555-0102";
  return o;
}

// Month, day, hour, minute and second all have one digit, so the form shows whether zeros are
// filled in: "03-07-2026" and "09:05:03".
const platform::DateTime kWhen{2026, 3, 7, 9, 5, 3, 0};

TEST(CheckoutTotalsTest, UsMailTotalsRoundHalfToEvenAndACheckAddsItsExtra) {
  StoreRecord store = CornerBooks();
  std::vector<NumberedCartLine> lines = NovelAndMaps();
  CheckoutOrder order = Addresses();
  order.shippingMethod = 1;
  // No payment method is chosen yet, and the totals must still succeed, with an empty payment name
  // and a first grand total that leaves the payment extra out.
  ASSERT_TRUE(ComputeTotals(store, lines, true, order).ok());
  EXPECT_EQ(order.shippingMethodName, "U.S. Mail");
  // These texts go onto the form as they are. A positive number is written with a blank in front
  // and without a zero before the point, hence " 3.5" here and " .75" for UPS Ground below.
  EXPECT_EQ(order.baseShippingText, " 3.5");
  EXPECT_EQ(order.totalWeight, 16);
  // 16 ounces at 0.25 each make 4. The tax below is 8% of the rounded 26, which is 2.08 and
  // becomes 2, and 26 + 3.5 + 4 + 2 gives the 35.5 that rounds to 36.
  EXPECT_EQ(order.perOunceText, " 4");
  EXPECT_EQ(order.subTotal, 26);  // 20, then 25.5 to the even 26
  EXPECT_EQ(order.tax, 2);
  EXPECT_EQ(order.taxText, " 2");
  EXPECT_EQ(order.firstGrandTotal, 36);  // 35.5
  EXPECT_EQ(order.paymentName, "");

  // The same order is priced a second time, now with a payment method. The totals must be worked
  // out anew and not added to the earlier ones: the first grand total stays 36, and the check's
  // extra of 2 shows only in the grand total.
  order.paymentMethod = 9;
  ASSERT_TRUE(ComputeTotals(store, lines, true, order).ok());
  EXPECT_EQ(order.paymentName, "Check");
  EXPECT_EQ(order.paymentExtraText, " 2");
  EXPECT_EQ(order.firstGrandTotal, 36);
  EXPECT_EQ(order.grandTotal, 38);  // 37.5
}

TEST(CheckoutTotalsTest, TaxPaymentAndMethodRules) {
  StoreRecord store = CornerBooks();
  std::vector<NumberedCartLine> lines = NovelAndMaps();
  CheckoutOrder order;
  order.shippingMethod = 2;
  order.paymentMethod = 8;
  ASSERT_TRUE(ComputeTotals(store, lines, false, order).ok());
  // "0" without a blank stands where no tax or payment extra is charged, while the per-ounce text
  // " 0" further down has the blank of a formatted number. The two spellings must stay apart,
  // since both end up on the form.
  EXPECT_EQ(order.taxText, "0");
  EXPECT_EQ(order.tax, 0);
  EXPECT_EQ(order.baseShippingText, " .75");
  EXPECT_EQ(order.perOunceText, " 0");
  EXPECT_EQ(order.paymentName, "Money Order");
  EXPECT_EQ(order.paymentExtraText, "0");
  EXPECT_EQ(order.grandTotal, 27);  // 26 + .75 = 26.75

  // A rate of 0 gives an empty tax text even though the third argument says tax applies, unlike
  // the "0" of an order that is not taxed.
  store.taxRate = 0;
  ASSERT_TRUE(ComputeTotals(store, lines, true, order).ok());
  EXPECT_EQ(order.taxText, "");

  EXPECT_EQ(ComputeTax(100, 8, true)->tax, 8);
  std::vector<NumberedCartLine> halves = {{1, Line("A", "", "", 0.5, 1, 1)},
                                          {2, Line("B", "", "", 0.5, 1, 1)}};
  // The sum is rounded after each line: 0.5 goes to the even 0, and 0 + 0.5 goes to 0 again.
  // Adding both halves before rounding would give 1.
  EXPECT_EQ(*SubTotal(halves), 0);

  order.shippingMethod = 3;  // not offered
  EXPECT_FALSE(ComputeTotals(store, lines, true, order).ok());
  // Shipping goes back to an offered method, so that the refused payment method is the one thing
  // left that can make the next call fail.
  order.shippingMethod = 1;
  order.paymentMethod = 10;  // C.O.D. flag "N"
  EXPECT_FALSE(ComputeTotals(store, lines, true, order).ok());
  EXPECT_EQ(OfferedPaymentMethod(store, 5)->name, "Visa");
  // A method the store does not offer comes back as a null pointer, so a caller has to test the
  // result before reading a name through it.
  EXPECT_EQ(OfferedPaymentMethod(store, 3), nullptr);
  EXPECT_EQ(OfferedShippingMethod(store, 0), nullptr);
  EXPECT_EQ(OfferedShippingMethod(store, 5), nullptr);
}

TEST(CheckoutTotalsTest, LargeOrdersFitTheTotals) {
  StoreRecord store = CornerBooks();
  std::vector<NumberedCartLine> lines;
  // Four lines of 30000 ounces weigh 120000, more than the 16 bits of a single line's weight can
  // hold, so the total has to be added up in a wider type. At 0.25 an ounce that makes the 30000
  // in the grand total.
  for (int i = 1; i <= 4; ++i) lines.push_back({i, Line("A", "", "", 30000, 1, 30000)});
  CheckoutOrder order;
  order.shippingMethod = 1;
  order.paymentMethod = 9;
  ASSERT_TRUE(ComputeTotals(store, lines, true, order).ok());
  EXPECT_EQ(order.subTotal, 120000);
  EXPECT_EQ(order.totalWeight, 120000);
  EXPECT_EQ(order.tax, 9600);
  EXPECT_EQ(order.grandTotal, 120000 + 9600 + 30000 + 2 + 4);  // 3.5 + 2 = 5.5 rounds to 6

  // A cart far larger than any caller orders (a store order file read as a cart, say) is an
  // overflow, not a wrapped weight.
  std::vector<NumberedCartLine> huge(70000, {1, Line("A", "", "", 0, 1, 32767)});
  // 70000 lines of 32767 ounces come to 2,293,690,000, above the 32-bit limit of 2,147,483,647.
  // TotalWeight stops at that limit while ComputeTotals reports a failure; the amounts are 0, so
  // the weight alone causes it.
  Status overflow = ComputeTotals(store, huge, true, order);
  ASSERT_FALSE(overflow.ok());
  EXPECT_EQ(overflow.failure().code, platform::failure::kOverflow);
  EXPECT_EQ(TotalWeight(huge), INT32_MAX);
}

TEST(OrderFormTest, AnOrderByUsMailPaidByCheckLineByLine) {
  StoreRecord store = CornerBooks();
  std::vector<NumberedCartLine> lines = NovelAndMaps();
  CheckoutOrder order = Addresses();
  order.shippingMethod = 1;
  order.paymentMethod = 9;
  ASSERT_TRUE(ComputeTotals(store, lines, true, order).ok());

  // The store's fields are printed at their full width with the trailing blanks kept, so the
  // expected lines are padded and cut to 80 or 40. Descriptions are cut to 79, one less than the
  // cart line holds.
  const std::string pad = std::string(80, ' ');
  std::vector<std::string> expected = {
      "\x01",
      "----------------------------- NEW ORDER -----------------------------",
      "",
      "Business: ",
      ("Corner Books" + pad).substr(0, 80),
      "Mailing Address: ",
      ("12 Main St" + pad).substr(0, 80),
      "City/State/Zip: ",
      ("Springfield, IL 62701" + pad).substr(0, 80),
      "Phone: ",
      ("217-555-0100" + pad).substr(0, 40),
      "",
      "",
      "Date: 03-07-2026",
      "Time: 09:05:03",
      "",
      "    SHIP TO:",
      "NAME: Jo Caller",
      "ADDRESS: 1 Elm St",
      "CITY/STATE/ZIP: Peoria, IL 61602",
      "PHONE: 309-555-0101",
      "-------------------------------------------",
      "",
      "    BILL TO:",
      "NAME: Jo Caller",
      "ADDRESS: PO Box 9",
      "CITY/STATE/ZIP: Peoria, IL 61603",
      "PHONE: 309-555-0102",
      "-------------------------------------------",
      "",
      "    METHOD OF PAYMENT:",
      "",
      "Check",
      "-------------------------------------------",
      "",
      "    SHIPPING METHOD:",
      "U.S. Mail",
      "----------------------------------------------------------------------------",
      "===============================  ORDER FORM ================================",
      "Item #  1",
      "StockNumber : BK-001      Department : Fiction",
      ("A novel of the sea" + pad).substr(0, 79),
      "Quantity:  1  Weight:  12  Amount: $ 19.95",
      "",
      "Item #  2",
      "StockNumber : BK-002      Department : History",
      ("Maps" + pad).substr(0, 79),
      "Quantity:  1  Weight:  4  Amount: $ 5.5",
      "",
      "============================================================================",
      "",
      " Sub-Total   -----------------  26",
      " Base Shipping/Handlins ------  3.5",
      " Per Ounce Extra Shipping ----  4",
      " Tax -------------------------  2",
      " Type Payment Extra ----------  2",
      " ------------------------------------------------------",
      " Grand Total -----------------  38",
  };
  std::string text = OrderFormText(order, store, lines, kWhen);
  std::string joined;
  for (const std::string& line : expected) joined += line + "\r\n";
  // Compared twice: line by line, so that a mismatch names the line, and then as one string,
  // because SplitLines accepts other line ends too and would not notice a missing CR.
  EXPECT_EQ(SplitLines(text), expected);
  EXPECT_EQ(text, joined);
}

TEST(OrderFormTest, CardLinesOnlyWhenGivenAndItemsKeepTheirRecordNumbers) {
  StoreRecord store = CornerBooks();
  // The record numbers 1 and 3 leave a gap, as a deleted line does, and the form must print them
  // instead of counting from 1. The blanks after "Toys" and the 85-character description check
  // trimming and cutting.
  std::vector<NumberedCartLine> lines = {{1, Line("A", "Toys  ", std::string(85, 'd'), 0.5, 1, 1)},
                                         {3, Line("C", "Toys", "c", 1, 1, 1)}};
  CheckoutOrder order = Addresses();
  order.shippingMethod = 1;
  order.paymentMethod = 5;
  ASSERT_TRUE(ComputeTotals(store, lines, true, order).ok());
  order.cardHolderName = "JO CALLER";
  order.cardNumber = "4111 1111 1111 1111";
  order.cardExpiration = "12/29";
  std::vector<std::string> form = SplitLines(OrderFormText(order, store, lines, kWhen));
  // Index 32 is the payment name, as in the full form above. The card lines push in right after it
  // and move the closing rule from 33 to 36.
  EXPECT_EQ(form[32], "Visa");
  EXPECT_EQ(form[33], "CardHolder Name: JO CALLER");
  EXPECT_EQ(form[34], "Card Number: 4111 1111 1111 1111");
  EXPECT_EQ(form[35], "Card Expiration: 12/29");
  EXPECT_EQ(form[36], std::string(43, '-'));
  // The item is searched for because its position depends on how many card lines were printed.
  // Each item takes five lines, the last one blank, so item[5] is the heading of the next.
  auto item = std::find(form.begin(), form.end(), "Item #  1");
  ASSERT_NE(item, form.end());
  EXPECT_EQ(item[1], "StockNumber : A           Department : Toys");
  EXPECT_EQ(item[2], std::string(79, 'd'));
  EXPECT_EQ(item[3], "Quantity:  1  Weight:  1  Amount: $ .5");
  EXPECT_EQ(item[5], "Item #  3");

  // Each card line depends on its own field alone: with name and number empty, the expiration
  // moves up to directly follow the payment name.
  order.cardHolderName.clear();
  order.cardNumber.clear();
  order.cardExpiration = "12/29";
  form = SplitLines(OrderFormText(order, store, lines, kWhen));
  EXPECT_EQ(form[33], "Card Expiration: 12/29");
  EXPECT_EQ(form[34], std::string(43, '-'));
}

class OrderFileTest : public testing::MallDirTest {
 protected:
  CheckoutOrder Priced() {
    CheckoutOrder order = Addresses();
    order.shippingMethod = 1;
    order.paymentMethod = 9;
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and so cannot be
    // used in a function that returns an order.
    EXPECT_TRUE(ComputeTotals(store_, lines_, true, order).ok());
    return order;
  }
  StoreRecord store_ = CornerBooks();
  std::vector<NumberedCartLine> lines_ = NovelAndMaps();
};

TEST_F(OrderFileTest, AppendedOrdersSplitAtTheirStartLinesAndStayPrivate) {
  // The file exists under a mixed-case name and is then reached as SHOP1.ORD and shop1.ord. Both
  // orders must land in this one file, so the lookup has to disregard case.
  WriteRaw("Shop1.Ord", "");
  chmod((dir_ + "/Shop1.Ord").c_str(), 0600);
  CheckoutOrder first = Priced();
  CheckoutOrder second = Priced();
  second.shipToName = "Second Caller";
  ASSERT_TRUE(appendOrderForm(In("SHOP1.ORD"), first, store_, lines_, kWhen).ok());
  ASSERT_TRUE(appendOrderForm(In("shop1.ord"), second, store_, lines_, kWhen).ok());
  Result<std::vector<std::string>> orders = ReadStoreOrders(In("SHOP1.ORD"));
  ASSERT_TRUE(orders.ok());
  ASSERT_EQ(orders->size(), 2u);
  EXPECT_EQ((*orders)[0], OrderFormText(first, store_, lines_, kWhen));
  EXPECT_EQ((*orders)[1], OrderFormText(second, store_, lines_, kWhen));

  ASSERT_TRUE(appendOrderForm(In("NEW.ORD"), first, store_, lines_, kWhen).ok());
  ASSERT_TRUE(writeOrderForm(In("ORDER.1"), first, store_, lines_, kWhen).ok());
  ASSERT_TRUE(writeOrderForm(In("order.1"), second, store_, lines_, kWhen).ok());
  EXPECT_EQ(ReadRaw("ORDER.1"), OrderFormText(second, store_, lines_, kWhen));
  // Replacing a download file has to narrow rights it already had, not just set them on a new
  // file; ORDER.2 starts at 0644 and is checked for 0600 below.
  WriteRaw("ORDER.2", "an old download others could read");
  chmod((dir_ + "/ORDER.2").c_str(), 0644);
  ASSERT_TRUE(writeOrderForm(In("ORDER.2"), first, store_, lines_, kWhen).ok());
  for (const char* name : {"NEW.ORD", "ORDER.1", "ORDER.2"}) {
    struct stat st;
    ASSERT_EQ(stat((dir_ + "/" + name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << name;
  }
  EXPECT_TRUE(ReadStoreOrders(In("NONE.ORD"))->empty());
}

// An existing order file with wider rights (0644 from an older install, a restore, a copy) is
// owner-only after the next append, by the door's order form or postrel's received lines, before
// the text goes in; the update log, which is no order file, keeps the rights it has.
TEST_F(OrderFileTest, AnAppendMakesAnOrderFileOwnerOnlyWhoeverCreatedIt) {
  // The mode passed to the append decides: the default 0600 grants nobody else anything, so wider
  // rights are taken away, while 0644 lets others read and therefore leaves an existing 0664 as it
  // is.
  const struct {
    const char* name;
    mode_t before;
    mode_t after;
    std::function<Status(const DosPath&)> append;
  } cases[] = {
      {"order form", 0644, 0600,
       [&](const DosPath& path) { return appendOrderForm(path, Priced(), store_, lines_, kWhen); }},
      {"order form, group only", 0640, 0600,
       [&](const DosPath& path) { return appendOrderForm(path, Priced(), store_, lines_, kWhen); }},
      {"received lines", 0666, 0600,
       [&](const DosPath& path) {
         WriteRaw("RECEIVED", "\x01\r\nan order from another BBS\r\n");
         return AppendLinesLocked(path, In("RECEIVED"));
       }},
      {"already private", 0600, 0600,
       [&](const DosPath& path) { return AppendTextLocked(path, "\x01\r\nmore\r\n"); }},
      {"the update log", 0664, 0664,
       [&](const DosPath& path) { return AppendTextLocked(path, "SHOP1\r\n", 0644); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteRaw("SHOP1.ORD", "\x01\r\nan older order\r\n");
    // Set by chmod because the umask does not reduce its bits, as it would those of a newly
    // created file; otherwise 0666 might not really be tested.
    ASSERT_EQ(chmod((dir_ + "/SHOP1.ORD").c_str(), c.before), 0);
    ASSERT_TRUE(c.append(In("SHOP1.ORD")).ok());
    struct stat st;
    ASSERT_EQ(stat((dir_ + "/SHOP1.ORD").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, c.after);
    EXPECT_TRUE(ReadRaw("SHOP1.ORD").starts_with("\x01\r\nan older order\r\n"));
  }
}

TEST(SplitOrdersTest, EveryLineOpeningWith0x01StartsAnOrder) {
  EXPECT_TRUE(SplitOrders("").empty());
  EXPECT_TRUE(SplitOrders("stray text\r\nno start\r\n").empty());
  // The junk before the first 0x01 is dropped, a line end of LF alone is kept as it is, and a
  // final 0x01 without any line end still counts as an order. In such literals the character after
  // \x01 must not be a hex digit, or it would become part of the escape.
  std::vector<std::string> orders = SplitOrders("junk\r\n\x01\r\na\r\n\x01rest\nb\r\n\x01");
  ASSERT_EQ(orders.size(), 3u);
  EXPECT_EQ(orders[0], "\x01\r\na\r\n");
  EXPECT_EQ(orders[1], "\x01rest\nb\r\n");
  EXPECT_EQ(orders[2], "\x01");
}

// A disk that fills in the middle of an append: the file is cut back to what it was.
TEST_F(OrderFileTest, FailedAppendLeavesNoHalfOrder) {
  CheckoutOrder order = Priced();
  ASSERT_TRUE(appendOrderForm(In("SHOP1.ORD"), order, store_, lines_, kWhen).ok());
  const std::string before = ReadRaw("SHOP1.ORD");
  // The child takes the file size limit on itself, and the parent, whose limit is unchanged, then
  // inspects the file. The order is priced before the fork, so the child does nothing but the
  // append.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // By default this signal ends the process when a write passes the limit. Ignored, it lets the
    // write fail with an error, which the append must turn into a failure and clean up after.
    signal(SIGXFSZ, SIG_IGN);
    // There is room for 100 more bytes, less than one form, so part of the text can reach the file
    // before the failure and has to be cut off again.
    rlimit limit{static_cast<rlim_t>(before.size() + 100),
                 static_cast<rlim_t>(before.size() + 100)};
    setrlimit(RLIMIT_FSIZE, &limit);
    Status s = appendOrderForm(In("SHOP1.ORD"), order, store_, lines_, kWhen);
    // Exit code 0 means the expected failure, 1 that the append succeeded and 2 another failure.
    // _exit skips the exit handlers and output buffers copied from the parent.
    _exit(s.ok() ? 1 : s.failure().code == platform::failure::kDiskFull ? 0 : 2);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the append should have failed with Disk Full";
  EXPECT_EQ(ReadRaw("SHOP1.ORD"), before);
  EXPECT_EQ(ReadStoreOrders(In("SHOP1.ORD"))->size(), 1u);
}

// A received order file is appended in pieces; its lines must come out as if read whole, with
// every line end CR LF, however the pieces cut a CR LF pair.
TEST_F(OrderFileTest, AppendLinesLockedEndsEveryLineWithCrLfWhereverThePiecesCut) {
  struct Case {
    std::string source;
    std::string appended;
  };
  // CR LF, LF and a CR alone each end one line, so "\n\r" is two empty lines and not one pair. A
  // last line without an end gets one.
  const Case cases[] = {
      {"\x01\r\na\r\n", "\x01\r\na\r\n"},
      {"\x01\na\nb", "\x01\r\na\r\nb\r\n"},
      {"\x01\ra\r\rb\r\n", "\x01\r\na\r\n\r\nb\r\n"},
      {"\r\n\r\n", "\r\n\r\n"},
      {"\n\r", "\r\n\r\n"},
      {"no end", "no end\r\n"},
  };
  for (const Case& c : cases) {
    // With pieces of 1 byte every CR LF is cut in two; with 2, the first source is read as
    // "\x01\r", "\na", "\r\n". A CR at the end of a piece must therefore be remembered, or the LF
    // opening the next would add an empty line.
    for (size_t piece : {size_t{1}, size_t{2}, size_t{3}, size_t{64 * 1024}}) {
      WriteRaw("IN.ORD", c.source);
      WriteRaw("SHOP1.ORD", "old\r\n");
      ASSERT_TRUE(AppendLinesLocked(In("SHOP1.ORD"), In("IN.ORD"), kOrderFileMode, piece).ok());
      EXPECT_EQ(ReadRaw("SHOP1.ORD"), "old\r\n" + c.appended)
          << "source " << ::testing::PrintToString(c.source) << ", pieces of " << piece;
      // Reading the whole source and joining its lines serves as the reference, so the piecewise
      // append and the whole-text functions cannot drift apart.
      EXPECT_EQ(JoinLines(SplitLines(c.source)), c.appended);
    }
  }
  WriteRaw("EMPTY.IN", "");
  ASSERT_TRUE(AppendLinesLocked(In("NEW.ORD"), In("EMPTY.IN")).ok());
  EXPECT_FALSE(platform::FindExisting(In("NEW.ORD")).has_value()) << "no file for nothing";
  EXPECT_FALSE(AppendLinesLocked(In("SHOP1.ORD"), In("MISSING.IN")).ok());
}

// A disk that fills half way through a large received file: nothing of it stays.
TEST_F(OrderFileTest, FailedAppendOfLinesLeavesTheFileAsItWas) {
  WriteRaw("SHOP1.ORD", "\x01\r\nan order\r\n");
  WriteRaw("IN.ORD", std::string(300 * 1024, 'x'));
  const std::string before = ReadRaw("SHOP1.ORD");
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    signal(SIGXFSZ, SIG_IGN);
    // The 13 old bytes and three pieces of 64 KiB come to 196621 bytes, below the limit of 204800,
    // and the fourth piece passes it. The file must then go back to its length before the first
    // piece, not before the last.
    rlimit limit{200 * 1024, 200 * 1024};
    setrlimit(RLIMIT_FSIZE, &limit);
    Status s = AppendLinesLocked(In("SHOP1.ORD"), In("IN.ORD"));
    _exit(s.ok() ? 1 : s.failure().code == platform::failure::kDiskFull ? 0 : 2);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the append should have failed with Disk Full";
  EXPECT_EQ(ReadRaw("SHOP1.ORD"), before);
}

TEST_F(OrderFileTest, AppendTextLockedWaitsForAnotherWriter) {
  // Two processes appending many blocks: every block arrives whole.
  constexpr int kBlocks = 200;
  std::vector<pid_t> writers;
  // SHOP1.ORD does not exist yet, so both writers may try to create it at the same moment, and
  // neither may lose a block to the other.
  for (char tag : {'a', 'b'}) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      std::string block = "\x01\r\n" + std::string(3000, tag) + "\r\n";
      for (int i = 0; i < kBlocks; ++i) {
        if (!AppendTextLocked(In("SHOP1.ORD"), block).ok()) _exit(1);
      }
      // Without this exit the first child would go on with the loop and fork a writer of its own.
      _exit(0);
    }
    writers.push_back(pid);
  }
  for (pid_t pid : writers) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::vector<std::string> orders = SplitOrders(ReadRaw("SHOP1.ORD"));
  ASSERT_EQ(orders.size(), 2u * kBlocks);
  for (const std::string& o : orders) {
    // A block is 1 + 2 + 3000 + 2 = 3005 bytes. From index 3 on, the first character other than
    // the block's own tag must be the CR at 3003, which shows that no bytes of the other writer
    // got in between.
    ASSERT_EQ(o.size(), 3005u);
    EXPECT_EQ(o.find_first_not_of(o[3], 3), 3003u);
  }
}

}  // namespace
}  // namespace malldata
