// Which stores of a received update archive this BBS takes in, store by store. A store's files
// change only where its home changes them and travel from there: an update is taken only when it
// comes from the store's home or was first sent by it (its seen-by file), never for a store homed
// here, never with another home for a store known here, never older than the version held here.
// The facts are gathered from the files; the rules here look at nothing else.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "netmail/postrel/versions.h"

namespace postrel {

struct StoreFacts {
  std::string code;
  std::string own;  // this BBS, as addresses are compared (malldata::AddressText)
  // The home the store's registry file here names; nothing for a store new to this mall.
  std::optional<std::string> heldHome;
  // Why the registry file here cannot be read; empty when it can (or there is none).
  std::string heldUnreadable;
  bool carriesRegistry = false;         // the archive carries the store's registry file
  std::optional<std::string> sentHome;  // the home it names, when it is a registry file
  std::string sender;                   // the BBS the archive came from
  std::string firstSender;              // the BBS that first sent the update
  std::optional<uint64_t> version;      // the version the archive gives the store's files
  // What this BBS knows of the versions of the store from its home.
  std::optional<StoreVersions> held;
  // At the home: the files are this BBS's own, as it sent them in one of its versions or as they
  // are here now.
  bool ownUpdate = false;
  bool changed = true;  // a file of the store differs from the one here
};

enum class Take {
  kInstall,   // the files replace those here, and the update goes on to the BBSes that lack it
  kPassOver,  // nothing changes, the update goes no further; a line on the screen says why
  kRefuse,    // the whole archive is refused and kept in quarantine
};

struct Verdict {
  Take take = Take::kRefuse;
  std::string reason;  // the screen line of a pass-over, the reason of a refusal
};

Verdict JudgeStore(const StoreFacts& facts);

}  // namespace postrel
