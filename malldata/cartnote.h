// The cart note "CART.<node>" beside a node's cart file: the store whose products the cart holds,
// how many of its lines earlier calls left, and, while an order from the cart is appended to a
// store order file, where that order goes. A call killed between the append and the cart's
// deletion leaves the note, and the next call on the node learns from it whether the order is in
// the store order file, so the same cart is never sent twice.
//
// A text file of CR LF lines: "STORE <code>", "INHERITED <lines>", "SENDING <fields>".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "malldata/fields.h"
#include "platform/dosfs.h"
#include "platform/filelock.h"
#include "platform/status.h"

namespace malldata {

// Where an order from the cart went into a store order file, taken under that file's lock just
// before the write: which file it was (device, inode, modification time), the offset and length of
// the order form and hashes of its bytes, of its first piece (up to the next page of the file, as
// far as a write cut short by a kill reaches at least) and of the bytes just before it.
struct SendingOrder {
  std::string orderFileName;  // "<store code>.ORD"
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t modifiedSeconds = 0;
  int64_t modifiedNanoseconds = 0;
  int64_t offset = 0;
  int64_t length = 0;
  uint64_t hash = 0;
  int64_t headLength = 0;
  uint64_t headHash = 0;
  int64_t beforeLength = 0;
  uint64_t beforeHash = 0;
};

struct CartNote {
  std::string storeCode;   // empty: not known (a cart file without a note)
  int inheritedLines = 0;  // lines 1 to this many were left by earlier calls
  std::optional<SendingOrder> sending = std::nullopt;
};

std::string CartNoteFileName(int node);

// The note of a cart; a missing note is an empty one. Lines that cannot be read are passed over
// (a note cut short by a kill reads as what it held before).
Result<CartNote> ReadCartNote(const DosPath& path);
// Replaces the note whole; a write that fails leaves no note.
Status WriteCartNote(const DosPath& path, const CartNote& note);
// Adds the SENDING line to the note in one write (creating the note when missing).
Status NoteSending(const DosPath& path, const SendingOrder& sending);
// Empties the note where it is, as a note with nothing to say: the file stays, so that a node
// ordering again and again spares the mall folder a create and a delete each time (every door
// watching the folder hears of each one). A missing note stays missing.
Status EmptyCartNote(const DosPath& path);

// Where `text` is about to be written at `offset` of the locked store order file `file`.
Result<SendingOrder> SendingPlace(const platform::FileHandle& file, std::string_view orderFileName,
                                  int64_t offset, std::string_view text);

// What a store order file says of an order a note was sending.
enum class Sent {
  kYes,      // the order is there whole
  kNo,       // it never went in (a piece cut short at the end of the file is cut off)
  kUnknown,  // the file was taken away or rewritten since: whether it went in cannot be told
};
struct SentFinding {
  Sent sent = Sent::kUnknown;
  std::string why;  // for the error log, when not kYes
};
// Looks at the store order file under its lock, waited for as `wait` says.
Result<SentFinding> FindSentOrder(const DosPath& storeOrderFile, const SendingOrder& sending,
                                  const platform::LockWait& wait = {});

}  // namespace malldata
