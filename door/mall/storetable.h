// The store directory: the store scan (every "*.STR" file of the mall directory is a store), the
// mall map that lists them all, and the store browser that shows one store per screen.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "door/portico/session.h"
#include "platform/dosfs.h"

namespace mall {

// The store files found by the last scan, numbered from 1. The table has no fixed size.
struct StoreTable {
  std::vector<std::string> entries;  // file names as they are on disk, ending in ".STR"
  int count() const { return static_cast<int>(entries.size()); }
  // Entry `number` (1-based).
  const std::string& entry(int number) const { return entries.at(static_cast<size_t>(number - 1)); }
};

// The normal, not hidden files "*.STR" of `directory`, ordered by name without regard to case
// (the file system's own order is not stable). Names holding "\" or ":" are no DOS names and
// are passed over.
platform::Result<StoreTable> FindStores(const platform::DosPath& directory);
// The scan as the door runs it: a failure ends the session.
StoreTable ScanStores(portico::Session& session);

// Main menu "D": every store's name, type and location, with a pause after every fourth store.
// A store file removed since the scan is passed over; a store without a registry file ends the
// session in the failure report.
void MallMap(portico::Session& session, StoreTable& table);
// Main menu "B": one store per screen; returns the entry number the caller picked, or nothing
// when the caller leaves for the main menu.
std::optional<int> StoreBrowser(portico::Session& session, StoreTable& table);

}  // namespace mall
