// The sysop's screen files: plain text with paging, ANSI in raw chunks.
#include "door/portico/screenfiles.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "door/portico/display.h"
#include "door/portico/dropfiles/dropfile.h"
#include "door/portico/failurepositions.h"
#include "door/portico/portico.h"
#include "door/portico/readinput.h"
#include "door/portico/sessionstate.h"
#include "platform/cellbuffer.h"
#include "platform/commport.h"
#include "platform/dosfs.h"
#include "platform/localconsole.h"
#include "platform/status.h"
#include "platform/text.h"

namespace portico {
namespace {

using platform::Trim;

platform::DosPath ScreenPath(const Session& session, const std::string& name) {
  if (session.machine.workingDirectory.empty() || (!name.empty() && name[0] == '/'))
    return session.machine.paths.Path(name);
  return session.machine.paths.Path(session.machine.workingDirectory, name);
}

std::optional<std::string> ReadScreenFile(Session& session, std::string_view name) {
  const std::string trimmed = Trim(name);
  auto contents = trimmed.empty() ? platform::Result<std::string>(platform::Failure{53, ""})
                                  : platform::ReadWholeFile(ScreenPath(session, trimmed));
  if (!contents) {
    if (contents.failure().code != platform::failure::kFileNotFound)
      FatalError(session, contents.failure().code, position::kNone);
    NewLines(session, 1);
    PutText(session, "File not found!", {.fg = 12, .beep = true, .lineFeed = true, .centre = true});
    Delay(session, 2);
    return std::nullopt;
  }
  return std::move(*contents);
}

bool MovesTheCursor(const std::vector<std::string>& lines) {
  for (const auto& line : lines) {
    const std::string upper = platform::UpperCase(line);
    for (const char* move : {"\x1b[A", "\x1b[B", "\x1b[C", "\x1b[D", "\x1b[S"}) {
      if (upper.find(move) != std::string::npos) return true;
    }
  }
  return false;
}

// The most keys kept while an ANSI screen goes out; more typing waits on the line.
constexpr size_t kKeysAheadLimit = 80;

// Takes what the caller has typed while an ANSI screen goes out: true for a stop key (Q, X or a
// blank); any other key is kept for the next input, in order.
bool CallerStopsScreen(Session& session, platform::CommPort& port) {
  std::string& ahead = session.state.keysAhead;
  while (ahead.size() < kKeysAheadLimit) {
    const auto key = port.ReadChar();
    if (!key) return false;
    if (IsEnterAfterFullField(session, *key)) continue;
    const int ch = std::toupper(*key);
    if (ch == 'Q' || ch == 'X' || ch == ' ') return true;
    ahead.push_back(static_cast<char>(*key));
  }
  return false;
}

}  // namespace

void ShowTextFile(Session& session, std::string_view name, int pause, int clearFirst) {
  auto contents = ReadScreenFile(session, name);
  if (!contents) return;
  auto& state = session.state;
  if (clearFirst == 1) {
    ClearScreen(session, 0);
  } else {
    PutText(session, "", {.row = 1, .col = 1});
  }
  // Lines as the BBS programs read text: CR LF (a lone CR or LF too) ends one, Ctrl-Z the file.
  const std::vector<std::string> lines = DropFileLines(*contents, std::numeric_limits<int>::max());
  if (MovesTheCursor(lines)) {
    std::string whole;
    for (const auto& line : lines) whole += line + "\r\n";
    ShowLocal(session, whole + "\r\n");
    SendToCaller(session, whole + std::string(1, '\0'));
    state.cursorRow = static_cast<int16_t>(lines.size());
  } else {
    int shown = 0;
    for (const auto& line : lines) {
      session.console().SetAttribute(platform::MakeAttr(15, 0));
      ShowLocal(session, line + "\r\n");
      SendToCaller(session, line + std::string(1, '\0') + "\r\n");
      ++state.cursorRow;
      state.cursorCol = 1;
      if (++shown % 21 == 0 && shown < static_cast<int>(lines.size())) {
        PressEnterOrExit(session);
        if (state.lastInput == "E" || state.lastInput == "e") break;
        ClearScreen(session, 0);
      }
    }
  }
  if (pause == 1) PressEnter(session);
}

void ShowAnsiFile(Session& session, std::string_view name) {
  auto contents = ReadScreenFile(session, name);
  if (!contents) return;
  auto& state = session.state;
  auto& console = session.console();
  console.RestrictToCallerRows(false);
  const std::string& bytes = *contents;
  size_t position = 0;
  while (position < bytes.size()) {
    if (!state.localMode && CallerStopsScreen(session, session.port())) break;
    if (console.KeyWaiting()) {
      (void)console.ReadKey();
      break;
    }
    const size_t length = std::min<size_t>(256, bytes.size() - position);
    const std::string_view chunk(bytes.data() + position, length);
    ShowLocal(session, chunk);
    SendToCaller(session, chunk);
    position += length;
  }
  console.RestrictToCallerRows(true);
  console.Refresh();
}

}  // namespace portico
