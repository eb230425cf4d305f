#include "platform/localconsole.h"

namespace platform {

std::unique_ptr<TerminalMirror> OpenTerminalMirror(int /*callerLineFd*/) { return nullptr; }

}  // namespace platform
