// The floor the door's order path is measured against: what an order must do to the shared mall
// files and nothing else. For each order the stock is taken off the product under its record
// lock and the order form is appended to the store order file under the file's lock, with the
// door's own routines. No screen, no caller, no cart file.
//
//   orderfloor MALL-DIRECTORY ORDERS
//
// Exit status 0 when every order was taken, 1 otherwise (the failure on standard error).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "malldata/cart.h"
#include "malldata/checkout.h"
#include "malldata/numbers.h"
#include "malldata/orderform.h"
#include "malldata/product.h"
#include "malldata/store.h"
#include "platform/clock.h"
#include "platform/dosfs.h"
#include "platform/status.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: orderfloor MALL-DIRECTORY ORDERS\n");
    return 2;
  }
  const std::string mall = argv[1];
  const int orders = std::atoi(argv[2]);
  const platform::DosPath productFile(mall, "SHOP1.DPT");
  const platform::DosPath orderFile(mall, "SHOP1.ORD");
  auto store = malldata::ReadStoreFile(platform::DosPath(mall, "SHOP1.STR"));
  auto product = malldata::ReadProduct(productFile, 1);
  if (!store.ok() || !product.ok()) {
    std::fprintf(stderr, "orderfloor: SHOP1.STR or SHOP1.DPT cannot be read in %s\n", mall.c_str());
    return 1;
  }
  platform::RealClock clock;
  const double today = malldata::DayNumber(clock.Now());
  auto line = malldata::MakeCartLine(*product, 1, malldata::PriceInEffect(*product, today));
  if (!line.ok()) return 1;
  const std::vector<malldata::NumberedCartLine> lines{{.number = 1, .line = *line}};
  malldata::CheckoutOrder order;
  order.shipToName = order.billToName = "Node Caller";
  order.shipToStreet = order.billToStreet = "1 Main St";
  order.shipToCityStateZip = order.billToCityStateZip = "Springfield";
  order.shipToPhone = order.billToPhone = "555";
  order.shippingMethod = 1;
  order.paymentMethod = 9;
  if (!malldata::ComputeTotals(*store, lines, true, order).ok()) return 1;
  for (int n = 0; n < orders; ++n) {
    auto taken = malldata::TakeStock(productFile, 1, 1, 1);
    if (!taken.ok() || !taken->taken) {
      std::fprintf(stderr, "orderfloor: the stock could not be taken\n");
      return 1;
    }
    if (!malldata::appendOrderForm(orderFile, order, *store, lines, clock.Now()).ok()) {
      std::fprintf(stderr, "orderfloor: the order could not be appended\n");
      return 1;
    }
  }
  return 0;
}
