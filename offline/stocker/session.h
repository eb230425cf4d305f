// What one run of the product editor works with: the screen, the store's two files, the one
// product record every operation reads into and writes from, and today's day number.
#pragma once

#include <stdexcept>
#include <string>

#include "malldata/product.h"
#include "platform/dosfs.h"
#include "platform/filelock.h"
#include "platform/status.h"
#include "platform/textscreen.h"

namespace stocker {

using platform::DosPath;
using malldata::ProductRecord;

struct Session {
  // `lockSeconds`: how long a lock another program holds on the product file is waited for.
  Session(platform::TextScreen& screen, std::string storeCode, std::string directory = ".",
          int lockSeconds = platform::kDefaultLockSeconds);

  DosPath ProductFile() const;  // "<store code>.DPT"
  DosPath StoreFile() const;    // "<store code>.STR"
  // The day number of the clock's date.
  double Today() const;

  platform::TextScreen& screen;
  const std::string storeCode;
  const std::string directory;  // where the store's files are: the current directory
  ProductRecord product;        // an operation that reads a product overwrites it
  // Every lock on the product file is waited for so, with a line on the screen meanwhile.
  platform::LockWait lockWait;
};

// A failed file operation: the editor stops at once, giving the terminal back first.
class EditorFailure : public std::runtime_error {
 public:
  explicit EditorFailure(const platform::Failure& failure);
  const int code;
};

// The value, or EditorFailure.
template <class T>
T Take(platform::Result<T> result) {
  if (!result) throw EditorFailure(result.failure());
  return std::move(*result);
}
void Check(const platform::Status& status);

}  // namespace stocker
