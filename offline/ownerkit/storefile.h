// ownerkit's reading and writing of the store file "<store code>.STR": the record is always
// written whole under a temporary name and renamed over the file, so a full disk or a crash
// never leaves half a store.
#pragma once

#include "malldata/store.h"

namespace ownerkit {

// Record 1 of the store file for the edit and list pages. A missing or empty file gives a blank
// record (the file is not created); a file shorter than a record gives its bytes over a blank one.
platform::Result<malldata::StoreRecord> LoadStore(const platform::DosPath& path);

// Replaces record 1 of the store file, keeping any bytes after it, or creates the file.
platform::Status SaveStore(const platform::DosPath& path, const malldata::StoreRecord& store);

}  // namespace ownerkit
