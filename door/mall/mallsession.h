// The state of the caller's store visit, the mall directory's file names, and the door's one
// failure path for file operations (FatalError with the failure's code).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "door/portico/failurepositions.h"
#include "door/portico/session.h"
#include "malldata/store.h"
#include "platform/dosfs.h"
#include "platform/status.h"

namespace mall {

// Set up on entering a store and kept until the caller leaves it.
struct MallSession {
  std::string storeCode;
  std::string registryFileName;    // "<code>.INF"
  std::string storeFileName;       // "<code>.STR"
  std::string productFileName;     // "<code>.DPT"
  std::string cartFileName;        // "<node>.ORD"
  std::string storeOrderFileName;  // "<code>.ORD"
  malldata::StoreRecord store;
  std::string currentStoreName;   // storeName as stored (80, blank padded)
  std::string currentDepartment;  // department slot 1 as stored, or the name the caller typed
  // Whole dollars. Held in 32 bits so that a large order cannot end the session.
  int32_t runningTotal = 0;
  int orderMenuItem = 1;
};

// The door's failure positions, one for each place that can meet one (failurepositions.h).
namespace position = portico::position;

// A mall file named without a path, inside the session's mall directory.
platform::DosPath MallFile(const portico::Session& session, std::string_view name);
// The mall directory itself ("." for the current directory).
platform::DosPath MallDirectory(const portico::Session& session);

// The value of a file operation, or FatalError with its failure code at `where`.
template <class T>
T OrFatal(portico::Session& session, platform::Result<T> result, int where);
void OrFatal(portico::Session& session, const platform::Status& status, int where);

[[noreturn]] void FailAt(portico::Session& session, const platform::Failure& failure, int where);

template <class T>
T OrFatal(portico::Session& session, platform::Result<T> result, int where) {
  if (!result.ok()) FailAt(session, result.failure(), where);
  return std::move(result.value());
}

}  // namespace mall
