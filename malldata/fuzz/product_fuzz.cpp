// Fuzzes the product file readers with damaged product files from other BBSes: the record reader
// on the bytes, and the door's file scan over them as a whole file (any length, a last record cut
// short). Besides the sanitizers it checks that a record is written back byte for byte, that a
// product's own description finds it in both keyword searches, that the scan visits exactly
// the products the file's length counts, in order, and that the keyword scans of the file find
// what the record tests find.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "malldata/product.h"
#include "platform/fuzz_testing.h"
#include "platform/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace malldata;
  using platform::FuzzCheck;
  const std::string_view bytes = platform::FuzzBytes(data, size);
  Result<ProductRecord> product = ParseProduct(bytes);
  FuzzCheck(product.ok() == (bytes.size() >= kProductRecordSize));
  if (product) {
    FuzzCheck(SerializeProduct(*product) == bytes.substr(0, kProductRecordSize));
    const double price = PriceInEffect(*product, product->saleStart);
    const double expected =
        IsOnSale(*product, product->saleStart) ? product->salePrice : product->amount;
    FuzzCheck(std::bit_cast<uint64_t>(price) == std::bit_cast<uint64_t>(expected));
    const std::string word =
        platform::UpperCase(platform::TrimRight(product->description[0]).substr(0, 12));
    FuzzCheck(MatchesKeyword(*product, word));
    FuzzCheck(MatchesEditorKeyword(*product, word));
  }

  const DosPath file(platform::FuzzFile("FUZZ.DPT", bytes));
  Result<int> count = ProductCount(file);
  FuzzCheck(count.ok() && *count == RecordCount(static_cast<int64_t>(bytes.size()),
                                                static_cast<int64_t>(kProductRecordSize)));
  int seen = 0;
  FuzzCheck(ScanProducts(file, [&](int number, const ProductRecord&) {
              FuzzCheck(number == ++seen);
              return true;
            }).ok());
  FuzzCheck(seen == *count);

  // The file scans, which search the file's bytes in place, find exactly the products the record
  // tests find, for a word taken from the first product's description.
  const std::string word = bytes.size() >= 78 ? platform::UpperCase(bytes.substr(75, 3)) : "";
  std::vector<int> door, editor, doorScan, editorScan;
  FuzzCheck(ScanProducts(file, [&](int number, const ProductRecord& p) {
              if (MatchesKeyword(p, word)) door.push_back(number);
              if (MatchesEditorKeyword(p, word)) editor.push_back(number);
              return true;
            }).ok());
  auto collect = [](std::vector<int>& into) {
    return [&into](int number, const ProductRecord&) {
      into.push_back(number);
      return true;
    };
  };
  FuzzCheck(KeywordScan(file, word, collect(doorScan)).ok());
  FuzzCheck(EditorKeywordScan(file, word, collect(editorScan)).ok());
  FuzzCheck(doorScan == door);
  FuzzCheck(editorScan == editor);
  if (*count > 0) FuzzCheck(ReadProduct(file, *count).ok());
  FuzzCheck(!ReadProduct(file, *count + 1).ok());
  return 0;
}
