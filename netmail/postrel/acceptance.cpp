#include "netmail/postrel/acceptance.h"

#include <utility>

#include "malldata/registry.h"

namespace postrel {

namespace {

Verdict Refuse(std::string reason) { return {Take::kRefuse, std::move(reason)}; }
Verdict PassOver(std::string line) { return {Take::kPassOver, std::move(line)}; }

}  // namespace

Verdict JudgeStore(const StoreFacts& f) {
  const std::string& code = f.code;
  const std::string registryName = malldata::RegistryFileName(code);
  if (!f.heldUnreadable.empty()) {
    return Refuse("the registry file of store " + code + " here cannot be read (" +
                  f.heldUnreadable + ")");
  }
  std::string home;
  if (f.heldHome) {
    home = *f.heldHome;
    if (home == f.own) {
      if (f.ownUpdate) {
        return PassOver("Store " + code + " is homed here; its own update came back from " +
                        f.sender + ", passed over");
      }
      return Refuse("store " + code + " is homed on this BBS");
    }
    if (f.carriesRegistry) {
      if (!f.sentHome) return Refuse("its " + registryName + " is no registry file");
      if (*f.sentHome != home) {
        return Refuse("it would move the home of store " + code + " from " + home + " to " +
                      *f.sentHome);
      }
    }
  } else {
    if (!f.carriesRegistry) {
      return Refuse("it carries store " + code + ", which this mall does not have, without its " +
                    registryName);
    }
    if (!f.sentHome) return Refuse("its " + registryName + " is no registry file");
    home = *f.sentHome;
    if (home == f.own) {
      return Refuse("its " + registryName + " names this BBS as the home of store " + code +
                    ", which this mall does not have");
    }
  }
  if (f.sender != home && f.firstSender != home) {
    // A BBS of an older program passes on what it received, under its own name: the files held
    // here already, byte for byte, are no attempt to change anything.
    if (!f.version && !f.changed) {
      return PassOver("The files of store " + code + " from " + f.sender + " are here already");
    }
    return Refuse("store " + code + " is homed at " + home +
                  ", and this update neither comes from there nor was first sent from there (it "
                  "comes from " +
                  f.sender + ", first sent by " + f.firstSender + ")");
  }

  const std::optional<uint64_t> latest = f.held ? f.held->Latest() : std::nullopt;
  if (f.version) {
    if (latest && *f.version == *latest) {
      return PassOver("Version " + std::to_string(*f.version) + " of store " + code +
                      " is here already");
    }
    if (latest && *f.version < *latest) {
      return PassOver("Version " + std::to_string(*f.version) + " of store " + code +
                      " is older than version " + std::to_string(*latest) + " here; passed over");
    }
    return {Take::kInstall, ""};
  }
  // An update without a version comes from a BBS of an older program.
  if (latest && f.sender != home) {
    return PassOver("Store " + code + " without a version from " + f.sender + "; version " +
                    std::to_string(*latest) + " from its home is here, passed over");
  }
  if (!f.changed) return PassOver("The files of store " + code + " are here already");
  return {Take::kInstall, ""};
}

}  // namespace postrel
