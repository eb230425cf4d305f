/*
 * Holds what one run of the editor shares, names the store's files from its code and directory,
 * and turns failed statuses into exceptions.
 */
#include "offline/stocker/session.h"

#include <utility>

#include "malldata/numbers.h"
#include "malldata/registry.h"
#include "offline/toolkit/lockwait.h"
#include "platform/clock.h"

namespace stocker {

// The screen is kept by reference and must outlive the session.
Session::Session(platform::TextScreen& on, std::string code, std::string folder, int lockSeconds)
    : screen(on),
      storeCode(std::move(code)),
      directory(std::move(folder)),
      lockWait(toolkit::ScreenLockWait(on, lockSeconds)) {}

DosPath Session::ProductFile() const {
  return DosPath(directory, malldata::ProductFileName(storeCode));
}

DosPath Session::StoreFile() const {
  return DosPath(directory, malldata::StoreFileName(storeCode));
}

// Read from the clock at each call, so the day changes when a run passes midnight.
double Session::Today() const { return malldata::DayNumber(screen.clock().Now()); }

EditorFailure::EditorFailure(const platform::Failure& failure)
    : std::runtime_error(failure.detail + " (failure " + std::to_string(failure.code) + ")"),
      code(failure.code) {}

void Check(const platform::Status& status) {
  if (!status) throw EditorFailure(status.failure());
}

}  // namespace stocker
