// mallutil dump: any mall file as JSON, its kind told by its name. Texts keep their padding and
// come out as UTF-8 (code page 437 converted); doubles keep every bit of their value.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/dosfs.h"
#include "platform/status.h"

namespace tools {

// Objects keep their members in the order written: the order of the record fields.
using Json = nlohmann::ordered_json;

enum class MallFileKind {
  kUnknown,
  kStore,        // "<code>.STR"
  kProducts,     // "<code>.DPT"
  kRegistry,     // "<code>.INF"
  kCart,         // "<node>.ORD", the name all digits
  kStoreOrders,  // any other ".ORD"
  kMailConfig,   // "MAIL.CFG"
  kNodeList,     // "node.dat"
  kSeenBy,       // "seenby.dat"
  kUpdateLog,    // "update.log"
};

// The kind of a mall file from its name (the last path component), without regard to case.
MallFileKind KindOfMallFile(std::string_view fileName);
std::string_view KindName(MallFileKind kind);

// A text of the PC character set as a JSON string: bytes 0x80 and above as the characters the
// PC shows for them, control bytes as themselves (JSON escapes them), so nothing is lost.
std::string PcTextToUtf8(std::string_view bytes);
// A double as JSON: a number that reads back to the same value; NaN and the infinities, which
// JSON has no numbers for, as the strings "NaN", "Infinity" and "-Infinity".
Json ExactDouble(double value);

// The file as one JSON object: {"file": <name>, "kind": <kind>, ...the records...}.
platform::Result<Json> DumpMallFile(const platform::DosPath& path);

}  // namespace tools
