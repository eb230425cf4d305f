// ownerkit's reading of the store file "<store code>.STR" for its pages; it writes the file back
// with malldata::WriteStoreFile.
#pragma once

#include "malldata/store.h"
#include "platform/dosfs.h"
#include "platform/status.h"

namespace ownerkit {

// Record 1 of the store file for the edit and list pages. A missing or empty file gives a blank
// record (the file is not created); a file shorter than a record gives its bytes over a blank one.
platform::Result<malldata::StoreRecord> LoadStore(const platform::DosPath& path);

}  // namespace ownerkit
