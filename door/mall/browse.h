// Product browsing (order menu items 1 to 4): forward and in reverse through the current
// department, one product by number, and the keyword search; the product screen they share.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "door/mall/mallsession.h"
#include "door/portico/session.h"
#include "malldata/product.h"
#include "platform/dosfs.h"

namespace mall {

// Reads a product file record by record through a window of records, so that stepping through a
// large file costs one read per window. A missing file reads as an empty one and is not created.
class ProductReader {
 public:
  ProductReader(portico::Session& session, const platform::DosPath& path);
  int count() const { return count_; }
  // Product `number` (1 to count); a last record cut short reads with zero bytes for the rest.
  malldata::ProductRecord Read(int number);
  // Whether product `number` is in `department`, from its department field alone.
  bool InDepartment(int number, const malldata::DepartmentMatch& department);
  // How many of the products are in `department`, reading their department fields alone.
  int CountInDepartment(const malldata::DepartmentMatch& department);
  // Drops the window, so that the next read sees what an order changed.
  void Forget() { cache_.clear(); }

 private:
  // The record's bytes in the window, which is moved to hold it first.
  std::string_view Record(int number);

  portico::Session& session_;
  platform::FileHandle file_;
  int count_ = 0;
  int firstCached_ = 0;  // product number of the window's first record
  std::string cache_;
};

// The product template with the product's fields written over it.
void ShowProductScreen(portico::Session& session, const MallSession& visit,
                       const malldata::ProductRecord& product);

void BrowseForward(portico::Session& session, MallSession& visit);
void BrowseReverse(portico::Session& session, MallSession& visit);
void ShowOneProduct(portico::Session& session, MallSession& visit);
void KeywordSearch(portico::Session& session, MallSession& visit);

}  // namespace mall
