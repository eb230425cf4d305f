// Fuzzes the line's encoding of the door's ANSI output with screen files and texts of any kind.
// The first byte splits the rest into sends of that many bytes, the line settling after every
// second one as before a wait. Besides the sanitizers it checks that the door's own interpreter
// shows the same cells, cursor and attribute for the bytes as the door wrote them and as the
// line carries them, at every sixteenth settle and at the end.
#include <cstddef>
#include <cstdint>

#include "platform/ansiline.h"
#include "platform/fuzz_testing.h"
#include "platform/localconsole.h"

namespace platform {
namespace {

void CheckSame(LocalConsole& door, LocalConsole& line) {
  FuzzCheck(door.cursorRow() == line.cursorRow() && door.cursorCol() == line.cursorCol());
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col)
      FuzzCheck(door.cells().At(row, col) == line.cells().At(row, col));
}

// The attribute each terminal would write its next character in.
uint8_t NextAttribute(LocalConsole& console) {
  const int row = console.cursorRow();
  const int col = console.cursorCol();
  const Cell kept = console.cells().At(1, 1);
  console.Write("\x1b[1;1HX");
  const uint8_t attr = console.cells().At(1, 1).attr;
  console.cells().Set(1, 1, kept);
  console.MoveCursor(row, col);
  return attr;
}

}  // namespace
}  // namespace platform

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace platform;
  if (size == 0) return 0;
  const size_t piece = data[0] == 0 ? 1 : data[0];
  const std::string_view text = FuzzBytes(data + 1, size - 1);
  LocalConsole door;
  LocalConsole line;
  door.RestrictToCallerRows(false);
  line.RestrictToCallerRows(false);
  AnsiLineEncoder encoder;
  std::string encoded;
  std::string doorBytes;
  size_t sends = 0;
  for (size_t at = 0; at < text.size(); at += piece) {
    const std::string_view bytes = text.substr(at, piece);
    encoder.Encode(bytes, encoded);
    doorBytes.append(bytes);
    if (++sends % 2 == 0) {
      encoder.Settle(encoded);
      door.Write(doorBytes);
      line.Write(encoded);
      doorBytes.clear();
      encoded.clear();
      if (sends % 32 == 0) CheckSame(door, line);  // now and then: a whole screen is 2,000 cells
    }
  }
  encoder.Finish(encoded);
  door.Write(doorBytes);
  line.Write(encoded);
  CheckSame(door, line);
  FuzzCheck(NextAttribute(door) == NextAttribute(line));
  return 0;
}
