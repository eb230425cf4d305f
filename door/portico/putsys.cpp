#include "door/portico/putsys.h"

namespace portico {

std::optional<DropFileFailure> WriteDropFile(Session& session) {
  (void)session;
  return std::nullopt;
}

}  // namespace portico
