// Cart files "<node>.ORD": the lines of the order a caller collects on one node, 132-byte records
// numbered from 1; a line the caller deleted keeps its place with the stock number "DELETED".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "malldata/fields.h"
#include "malldata/product.h"
#include "platform/dosfs.h"
#include "platform/filelock.h"
#include "platform/status.h"

namespace malldata {

inline constexpr size_t kCartLineSize = 132;

struct CartLine {
  std::string stockNumber = std::string(10, ' ');  // offset 0; "DELETED" marks a deleted line
  std::string department = std::string(30, ' ');   // 10
  std::string description = std::string(80, ' ');  // 40, first description line
  double amount = 0;                               // 120, quantity x unit price
  int16_t quantity = 0;                            // 128
  int16_t weight = 0;                              // 130, quantity x weight in ounces
};

// A cart line with its record number.
struct NumberedCartLine {
  int number = 0;
  CartLine line;
};

// The line for ordering `quantity` pieces (already rounded) of `product` at `unitPrice` (the
// price in effect): amount = quantity x price, weight = quantity x weightOunces. A quantity or
// weight that does not fit the 16-bit fields is failure 6, for the door to refuse with a message.
Result<CartLine> MakeCartLine(const ProductRecord& product, int32_t quantity, double unitPrice);

std::string SerializeCartLine(const CartLine& line);
// The record at the start of `bytes`; fewer than 132 bytes is failure 62.
Result<CartLine> ParseCartLine(std::string_view bytes);
// The stock number without trailing blanks is "DELETED".
bool IsDeleted(const CartLine& line);
// Marks the line deleted, keeping its other fields.
void MarkDeleted(CartLine& line);

// Records in the file: length / 132 rounded; a missing file has none.
Result<int> CartLineCount(const DosPath& path);
// Record `number` (1 to count); a last record cut short reads with zero bytes for the missing
// part; outside 1..count is failure 63.
Result<CartLine> ReadCartLine(const DosPath& path, int number);
// Rewrites record `number` (1 to count + 1) in place, creating the file when missing.
Status WriteCartLine(const DosPath& path, int number, const CartLine& line);
// Writes the line as record count + 1 and returns its number, the file's lock waited for as
// `wait` says.
Result<int> AppendCartLine(const DosPath& path, const CartLine& line,
                           const platform::LockWait& wait = {});
// Whether the node has a cart: its file is there and holds a byte or more. A cart emptied after
// its order has gone out stays, empty, for the node's next order and counts as none.
bool CartHeld(const DosPath& path);
// Cuts the cart to no lines in place (nothing when it is missing). Creating and deleting a file
// take the mall folder's lock, which every node's creates and deletes wait for; the node's next
// order finds its cart file there.
Status EmptyCart(const DosPath& path);
// The lines not marked deleted, in record order. A missing cart is failure 53.
Result<std::vector<NumberedCartLine>> ReadCartLines(const DosPath& path);

}  // namespace malldata
