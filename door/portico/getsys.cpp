#include "door/portico/getsys.h"

namespace portico {

std::optional<DropFileFailure> ReadDropFile(Session& session) {
  (void)session;
  return DropFileFailure{53, 0, "not yet read"};
}

}  // namespace portico
