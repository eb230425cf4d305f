#include "door/mall/mallsession.h"

#include "door/portico/portico.h"

namespace mall {

platform::DosPath MallFile(const portico::Session& session, std::string_view name) {
  const std::string& dir = session.machine.workingDirectory;
  if (dir.empty()) return session.machine.paths.Path(std::string(name));
  return session.machine.paths.Path(dir, name);
}

platform::DosPath MallDirectory(const portico::Session& session) {
  const std::string& dir = session.machine.workingDirectory;
  return session.machine.paths.Path(dir.empty() ? std::string(".") : dir);
}

void FailAt(portico::Session& session, const platform::Failure& failure, int where) {
  portico::FatalError(session, failure.code, where);
}

void OrFatal(portico::Session& session, const platform::Status& status, int where) {
  if (!status.ok()) FailAt(session, status.failure(), where);
}

}  // namespace mall
