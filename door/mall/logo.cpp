/*
 * Draws the logo above its caption, all in the caller's colour.
 */
#include "door/mall/logo.h"

#include "door/portico/display.h"

namespace mall {

void DrawLogo(portico::Session& session, int colour) {
  // Line i goes to row 8 + i; a seventh would reach the caption's row 14.
  for (size_t i = 0; i < kLogo.size(); ++i)
    portico::PutText(
        session, kLogo[i],
        {.fg = colour, .row = static_cast<int>(8 + i), .col = 4, .lineFeed = true, .markup = true});
  portico::PutText(session, "InterBBS Shopping Door",
                   {.fg = colour, .row = 14, .col = 4, .lineFeed = true, .markup = true});
}

}  // namespace mall
