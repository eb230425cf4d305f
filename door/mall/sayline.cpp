#include "door/mall/sayline.h"

#include "door/portico/display.h"
#include "platform/pccolours.h"

namespace mall {

namespace colour = platform::colour;

void SayLine(portico::Session& session, std::string_view text, int colour, LineEnd lineEnd) {
  portico::PutText(session, text,
                   {.fg = colour, .lineFeed = lineEnd == LineEnd::kNewLine, .markup = true});
}

void AskField(portico::Session& session, int maxLength, portico::LocalEcho localEcho) {
  portico::ReadInput(session, {.maxLen = maxLength,
                               .timeout = 180,
                               .echoFg = colour::kYellow,
                               .echoBg = colour::kBlue,
                               .autoReturn = true,
                               .promptFg = colour::kYellow,
                               .promptBg = colour::kBlue,
                               .echo = true,
                               .localEcho = localEcho});
}

}  // namespace mall
