// The store directory: the store scan (every "*.STR" file of the mall directory is a store), the
// mall map that lists them all, and the store browser that shows one store per screen.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "door/portico/session.h"
#include "platform/dosfs.h"
#include "platform/status.h"

namespace mall {

// The store files found by the last scan, numbered from 1. The table has no fixed size.
struct StoreTable {
  std::vector<std::string> entries;  // file names as they are on disk, ending in ".STR"
  int count() const { return static_cast<int>(entries.size()); }
  // Entry `number` (1-based).
  const std::string& entry(int number) const { return entries.at(static_cast<size_t>(number - 1)); }
};

// The normal, not hidden files "*.STR" of `directory`, ordered by name without regard to case
// (the file system's own order is not stable). Names holding "\" or ":" are no DOS names, and
// names whose code is no store code (malldata::IsMallStoreCode) name no store: both are passed
// over.
platform::Result<StoreTable> FindStores(const platform::DosPath& directory);
// The scan as the door runs it: a failure ends the session.
StoreTable ScanStores(portico::Session& session);

// Main menu "D": every store's name, type and location, with a pause after every fourth store.
// A store file removed since the scan is passed over; a damaged store (its store or registry
// file short, empty or missing) is passed over with a message.
void MallMap(portico::Session& session, StoreTable& table);
// Main menu "B": one store per screen; returns the entry number the caller picked, or nothing
// when the caller leaves for the main menu. A damaged store is passed over with a message.
std::optional<int> StoreBrowser(portico::Session& session, StoreTable& table);

// A store whose file or registry file cannot be read (short, empty, missing, unreadable) is a
// damaged upload or network file, not a reason to end the caller's session: the caller is told
// the store is passed over, the failure is logged in PORTICO.ERR once a session, and the door
// goes on. `storeFile` is the store file's name; `prefix` starts the caller's line.
void PassOverDamagedStore(portico::Session& session, std::string_view storeFile,
                          const platform::Failure& failure, int where,
                          std::string_view prefix = "");

}  // namespace mall
