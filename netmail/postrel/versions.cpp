/*
 * Turns a store's version record into text and back, picks the next version number, and digests a
 * store's files. A digest can come from files on disk, from a finished archive, or from the bytes
 * seen while an archive is packed. All three sort by upper-case name and feed the same head and
 * bytes to one hash, so equal files give equal digests by any route. The packing route is asked
 * for its digests after the archive is written, since it reads that archive for stores it could
 * not digest itself.
 */
#include "netmail/postrel/versions.h"

#include <zip.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include "malldata/fields.h"
#include "malldata/registry.h"
#include "platform/dosfs.h"
#include "platform/text.h"

namespace postrel {

namespace {

constexpr std::string_view kHomeWord = "HOME ";
constexpr std::string_view kSentWord = "SENT ";
// The hash goes byte by byte, so where one piece ends and the next begins has no effect on a
// digest.
constexpr size_t kPiece = 64 * 1024;

class Fnv64 {
 public:
  void Add(std::string_view bytes) {
    // The bytes are taken as unsigned: where char is signed, a byte from 0x80 up would be
    // sign-extended and change the upper bits of the hash too. The product wraps modulo 2^64, as
    // the hash expects.
    for (unsigned char c : bytes) hash_ = (hash_ ^ c) * 0x100000001b3ull;
  }
  void AddLength(uint64_t length) {
    char bytes[8];
    // Lowest byte first, whatever the machine's own byte order: 200000 (0x30D40) gives 40 0D 03
    // and five zero bytes.
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<char>(length >> (8 * i));
    Add(std::string_view(bytes, 8));
  }
  uint64_t value() const { return hash_; }

 private:
  uint64_t hash_ = 0xcbf29ce484222325ull;
};

void AddEntryHead(Fnv64& hash, std::string_view name, uint64_t length) {
  hash.Add(platform::UpperCase(name));
  // The length is given because a view made from the literal alone would stop at the NUL and add
  // nothing.
  hash.Add(std::string_view("\0", 1));
  hash.AddLength(length);
}

bool ByUpperName(const std::string& a, const std::string& b) {
  return platform::UpperCase(a) < platform::UpperCase(b);
}

}  // namespace

std::optional<uint64_t> StoreVersions::Latest() const {
  if (sent.empty()) return std::nullopt;
  return sent.back().version;
}

bool StoreVersions::SentDigest(uint64_t digest) const {
  return std::any_of(sent.begin(), sent.end(), [&](const Sent& s) { return s.digest == digest; });
}

std::string VersionFileName(std::string_view code) { return std::string(code) + ".VER"; }

std::string StoreVersionsText(const StoreVersions& versions) {
  std::vector<std::string> lines{std::string(kHomeWord) + versions.home};
  for (const StoreVersions::Sent& sent : versions.sent) {
    // The longest line is 5 + 20 + 1 + 16 characters and the closing NUL, 43 bytes, so it is never
    // cut.
    char line[64];
    // The digest is padded to 16 digits because ParseStoreVersions takes no other length: 0xfeed
    // is written as 000000000000feed.
    std::snprintf(line, sizeof line, "SENT %" PRIu64 " %016" PRIx64, sent.version, sent.digest);
    lines.push_back(line);
  }
  return malldata::JoinLines(lines);
}

// All or nothing: one bad line discards the whole record, so a caller never works from a part of
// the versions. The text of the home is taken as it stands.
std::optional<StoreVersions> ParseStoreVersions(std::string_view text) {
  const std::vector<std::string> lines = malldata::SplitLines(text);
  if (lines.empty() || lines[0].substr(0, kHomeWord.size()) != kHomeWord) return std::nullopt;
  StoreVersions versions;
  versions.home = lines[0].substr(kHomeWord.size());
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.empty()) continue;
    if (line.substr(0, kSentWord.size()) != kSentWord) return std::nullopt;
    const std::string rest = line.substr(kSentWord.size());
    const size_t blank = rest.find(' ');
    if (blank == std::string::npos) return std::nullopt;
    const std::string number = rest.substr(0, blank);
    const std::string digest = rest.substr(blank + 1);
    // At most 19 digits, so the largest number is 9999999999999999999, which is below 2^64, and
    // stoull cannot throw for range. A further blank in the line falls into the digest and is
    // refused there.
    if (number.empty() || number.size() > 19 || !platform::IsAllDigits(number) ||
        digest.size() != 16 ||
        digest.find_first_not_of("0123456789abcdef") != std::string::npos) {
      return std::nullopt;
    }
    versions.sent.push_back({std::stoull(number), std::stoull(digest, nullptr, 16)});
  }
  return versions;
}

std::optional<StoreVersions> ReadStoreVersions(const MallSite& site, std::string_view code) {
  // A store never sent has none: one search for the name, by the read itself.
  Result<std::string> text = platform::ReadWholeFile(site.File(VersionFileName(code)), 64 * 1024);
  if (!text) return std::nullopt;
  return ParseStoreVersions(*text);
}

namespace {

// "<code>.VER" with the latest versions it keeps.
platform::FileContents VersionFile(const MallSite& site, std::string_view code,
                                   const StoreVersions& versions) {
  // Trimmed in a copy, so the caller's record keeps all its versions.
  StoreVersions kept = versions;
  // The check is needed before the subtraction below, which would otherwise point before the first
  // element. Of 35 versions the first 3, the oldest, are dropped.
  if (kept.sent.size() > kVersionsKept) {
    kept.sent.erase(kept.sent.begin(), kept.sent.end() - kVersionsKept);
  }
  return {site.File(VersionFileName(code)), StoreVersionsText(kept)};
}

}  // namespace

Status WriteStoreVersions(const MallSite& site, std::string_view code,
                          const StoreVersions& versions) {
  platform::FileContents file = VersionFile(site, code, versions);
  return platform::ReplaceFileAtomically(file.path, file.contents);
}

Status WriteVersionsOfStores(const MallSite& site,
                             const std::vector<std::pair<std::string, StoreVersions>>& stores) {
  std::vector<platform::FileContents> files;
  files.reserve(stores.size());
  for (const auto& [code, versions] : stores) files.push_back(VersionFile(site, code, versions));
  return platform::ReplaceFilesAtomically(files);
}

uint64_t NextVersion(const std::optional<StoreVersions>& held, int64_t clockSeconds) {
  // A clock at or before zero counts as 1. Cast as it is, a negative value would become a huge
  // version that every later one had to exceed.
  uint64_t next = clockSeconds > 0 ? static_cast<uint64_t>(clockSeconds) : 1;
  if (held) {
    if (std::optional<uint64_t> latest = held->Latest()) next = std::max(next, *latest + 1);
  }
  return next;
}

// Takes the list by value because it sorts it, so the caller may give the files in any order. The
// first file that cannot be opened, measured or read ends the whole digest with its failure.
Result<uint64_t> DigestOfFiles(std::vector<std::pair<std::string, std::string>> files) {
  std::sort(files.begin(), files.end(),
            [](const auto& a, const auto& b) { return ByUpperName(a.first, b.first); });
  Fnv64 hash;
  for (const auto& [name, path] : files) {
    Result<platform::FileHandle> file = platform::OpenExisting(path, platform::Access::kRead);
    if (!file) return file.failure();
    Result<int64_t> length = platform::FileLength(*file);
    if (!length) return length.failure();
    AddEntryHead(hash, name, static_cast<uint64_t>(*length));
    // A file of 200000 bytes is read at 0, 65536, 131072 and 196608. An empty file adds only its
    // head.
    for (int64_t at = 0; at < *length; at += kPiece) {
      Result<std::string> piece = platform::ReadAt(*file, at, kPiece);
      if (!piece) return piece.failure();
      hash.Add(*piece);
    }
  }
  return hash.value();
}

Result<std::map<std::string, uint64_t>> StoreDigestsOfArchive(const std::string& archivePath) {
  int error = 0;
  zip_t* archive = zip_open(archivePath.c_str(), ZIP_RDONLY, &error);
  if (archive == nullptr) {
    return Failure{platform::failure::kDeviceIoError, archivePath + ": not a ZIP archive"};
  }
  // Releases the archive on every return below, the failures included. Discarding closes it
  // without writing anything.
  struct Closer {
    zip_t* archive;
    ~Closer() { zip_discard(archive); }
  } closer{archive};
  auto damaged = [&]() {
    return Failure{platform::failure::kDeviceIoError, archivePath + ": cannot be read back"};
  };
  // The entries of each store, by upper-case code.
  std::map<std::string, std::vector<std::pair<std::string, zip_uint64_t>>> stores;
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* name = zip_get_name(archive, static_cast<zip_uint64_t>(i), 0);
    if (name == nullptr) return damaged();
    // This entry belongs to no store, so it must not become one of its own here.
    if (platform::SameDosName(name, "SEENBY.DAT")) continue;
    stores[platform::UpperCase(malldata::StoreCodeOfFileName(name))].push_back(
        {name, static_cast<zip_uint64_t>(i)});
  }
  std::map<std::string, uint64_t> digests;
  std::string piece(kPiece, '\0');
  for (auto& [code, entries] : stores) {
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return ByUpperName(a.first, b.first); });
    Fnv64 hash;
    for (const auto& [name, index] : entries) {
      zip_stat_t stat;
      // The size goes into the hash ahead of the bytes, so an entry whose size is not known cannot
      // be digested.
      if (zip_stat_index(archive, index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE)) {
        return damaged();
      }
      AddEntryHead(hash, name, stat.size);
      zip_file_t* entry = zip_fopen_index(archive, index, 0);
      if (entry == nullptr) return damaged();
      zip_int64_t read = 0;
      // Both the end of the entry (0) and an error (-1) leave the loop; the sign is looked at only
      // after the entry is closed, so that it is closed in either case.
      while ((read = zip_fread(entry, piece.data(), piece.size())) > 0) {
        hash.Add(std::string_view(piece.data(), static_cast<size_t>(read)));
      }
      zip_fclose(entry);
      if (read < 0) return damaged();
    }
    digests[code] = hash.value();
  }
  return digests;
}

// Keeps entries_ in step with `entries`, so the index the packer passes finds its entry. Every
// store's entries are listed before any byte arrives, which is how DigestIfWhole can tell that one
// is still to come.
PackedStoreDigests::PackedStoreDigests(const std::vector<platform::ArchiveEntry>& entries) {
  entries_.reserve(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    const std::string& name = entries[i].name;
    const bool seenBy = platform::SameDosName(name, "SEENBY.DAT");
    Entry entry{platform::UpperCase(name),
                seenBy ? "" : platform::UpperCase(malldata::StoreCodeOfFileName(name)), "", false};
    if (!seenBy) stores_[entry.code].entries.push_back(i);
    entries_.push_back(std::move(entry));
  }
}

// Null for an index out of range and for an entry without a store code, which the callbacks then
// ignore.
PackedStoreDigests::Store* PackedStoreDigests::StoreOf(size_t index) {
  if (index >= entries_.size() || entries_[index].code.empty()) return nullptr;
  return &stores_[entries_[index].code];
}

void PackedStoreDigests::Begin(size_t index) {
  Store* store = StoreOf(index);
  if (store == nullptr) return;
  Entry& entry = entries_[index];
  // Must come before the bytes are dropped, or `held` would go on counting those of the earlier
  // reading.
  store->held -= entry.bytes.size();
  std::string().swap(entry.bytes);
  entry.ended = false;
  store->digest.reset();
}

void PackedStoreDigests::Bytes(size_t index, std::string_view bytes) {
  Store* store = StoreOf(index);
  if (store == nullptr || store->readBack) return;
  // Tested before appending, so a store never holds more than the limit; exactly kHeldPerStore
  // bytes are still held. Past it, the store is given up for good and its later bytes are ignored.
  if (store->held + bytes.size() > kHeldPerStore) {
    store->readBack = true;
    // Swapping with an empty string gives the memory back, where clear() may keep the capacity.
    for (size_t i : store->entries) std::string().swap(entries_[i].bytes);
    store->held = 0;
    return;
  }
  entries_[index].bytes.append(bytes);
  store->held += bytes.size();
}

void PackedStoreDigests::End(size_t index) {
  Store* store = StoreOf(index);
  if (store == nullptr) return;
  entries_[index].ended = true;
  DigestIfWhole(*store);
}

void PackedStoreDigests::DigestIfWhole(Store& store) {
  if (store.readBack) return;
  std::vector<const Entry*> sorted;
  for (size_t i : store.entries) {
    // Entries may end in any order; only the End that leaves none open gets past this loop.
    if (!entries_[i].ended) return;
    sorted.push_back(&entries_[i]);
  }
  // The names were put in upper case by the constructor, so a plain comparison gives the same
  // order as ByUpperName.
  std::sort(sorted.begin(), sorted.end(),
            [](const Entry* a, const Entry* b) { return a->name < b->name; });
  Fnv64 hash;
  for (const Entry* entry : sorted) {
    AddEntryHead(hash, entry->name, entry->bytes.size());
    hash.Add(entry->bytes);
  }
  store.digest = hash.value();
  for (size_t i : store.entries) std::string().swap(entries_[i].bytes);
  store.held = 0;
}

Result<std::map<std::string, uint64_t>> PackedStoreDigests::Digests(
    const std::string& archivePath) const {
  std::map<std::string, uint64_t> digests;
  bool readBack = false;
  for (const auto& [code, store] : stores_) {
    if (store.digest) {
      digests[code] = *store.digest;
    } else {
      readBack = true;
    }
  }
  if (!readBack) return digests;
  // One pass over the archive serves all the stores without a digest, however many there are. When
  // every store has one, the archive is not opened at all.
  Result<std::map<std::string, uint64_t>> archived = StoreDigestsOfArchive(archivePath);
  if (!archived) return archived.failure();
  // emplace leaves a digest that is already there alone, so the archive only fills the gaps.
  for (const auto& [code, digest] : *archived) digests.emplace(code, digest);
  return digests;
}

}  // namespace postrel
