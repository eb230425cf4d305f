// The versions of a store: its home gives the files of every update it sends a version, a number
// that only grows (the seconds of the home's clock, moved past the last one it gave), so the
// versions of one store never depend on the clock of any other BBS, nor on the times files carry.
// Every BBS keeps what it knows in "<code>.VER" in the mall directory, apart from the store's
// files (the door changes a product file's stock on every order):
//
//   HOME <zone>:<net>/<node>.<point>   the home the versions are from
//   SENT <version> <digest>            elsewhere: the version installed here; at the home: each
//                                      version it sent (the latest 32), with the digest of the
//                                      files as they went out, so that its own update coming back
//                                      is known for what it is
//
// The file begins with the store code, so it goes with the store when the store is removed.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "netmail/postrel/site.h"
#include "platform/status.h"
#include "platform/zipwriter.h"

namespace postrel {

struct StoreVersions {
  std::string home;  // an AddressText
  struct Sent {
    uint64_t version = 0;
    uint64_t digest = 0;
  };
  std::vector<Sent> sent;  // oldest first

  // The latest version; nothing when none is known.
  std::optional<uint64_t> Latest() const;
  // Whether a version of these files went out from here with this digest.
  bool SentDigest(uint64_t digest) const;
};

// The versions at the home keep this many of the versions it sent.
inline constexpr size_t kVersionsKept = 32;

std::string VersionFileName(std::string_view code);
std::string StoreVersionsText(const StoreVersions& versions);
// Nothing for a text that is not of the form above (a damaged file counts as no knowledge).
std::optional<StoreVersions> ParseStoreVersions(std::string_view text);
// "<code>.VER" of the mall directory; nothing when there is none or it cannot be read.
std::optional<StoreVersions> ReadStoreVersions(const MallSite& site, std::string_view code);
Status WriteStoreVersions(const MallSite& site, std::string_view code,
                          const StoreVersions& versions);
// The versions of many stores at once ("<code>.VER" each, whole or as before), with one sync for
// all of them: what the home records after sending an archive of many stores.
Status WriteVersionsOfStores(const MallSite& site,
                             const std::vector<std::pair<std::string, StoreVersions>>& stores);

// The version the home gives its next update of a store: the clock's seconds, or one more than
// the latest version it gave when the clock is not past that.
uint64_t NextVersion(const std::optional<StoreVersions>& held, int64_t clockSeconds);

// The digest of a store's files as an update carries them: FNV-1a (64 bits) of each file's
// upper-case name, a NUL, its length and its bytes, the files in the order of their names.
// `files` are (entry name, file on disk) pairs; the files are read a piece at a time.
Result<uint64_t> DigestOfFiles(std::vector<std::pair<std::string, std::string>> files);
// The digest of every store of an archive this BBS wrote, by upper-case store code, read from the
// archive itself (what went out, whatever the files are now).
Result<std::map<std::string, uint64_t>> StoreDigestsOfArchive(const std::string& archivePath);

// The same digests taken from the bytes as they are packed (platform::WriteArchive with this as
// its observer), so the archive need not be read back. A store's bytes are held until its last
// entry is read; a store of more than kHeldPerStore bytes, or one not read whole, is read back
// from the archive instead.
class PackedStoreDigests : public platform::PackingObserver {
 public:
  static constexpr size_t kHeldPerStore = 4 << 20;

  explicit PackedStoreDigests(const std::vector<platform::ArchiveEntry>& entries);

  void Begin(size_t index) override;
  void Bytes(size_t index, std::string_view bytes) override;
  void End(size_t index) override;

  // Once the archive `archivePath` is written: every store's digest, by upper-case code.
  Result<std::map<std::string, uint64_t>> Digests(const std::string& archivePath) const;

 private:
  struct Entry {
    std::string name;   // upper case
    std::string code;   // of its store, upper case; empty for SEENBY.DAT
    std::string bytes;  // seen so far
    bool ended = false;
  };
  struct Store {
    std::vector<size_t> entries;
    size_t held = 0;  // bytes held of its entries
    bool readBack = false;
    std::optional<uint64_t> digest;
  };
  Store* StoreOf(size_t index);
  // Digests `store` once all its entries are read, and lets their bytes go.
  void DigestIfWhole(Store& store);

  std::vector<Entry> entries_;
  std::map<std::string, Store> stores_;
};

}  // namespace postrel
