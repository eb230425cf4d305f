// The session's side of the write-back: the formats write from the session's caller record
// and state.
#include "door/portico/putsys.h"

#include "door/portico/dropfiles/dropfile.h"
#include "door/portico/getsys.h"
#include "door/portico/sessionstate.h"

namespace portico {

platform::Status WriteDropFile(Session& session) {
  return WriteDropFile(DropFileContextOf(session), session.state.dropFileType, session.caller,
                       session.state);
}

}  // namespace portico
