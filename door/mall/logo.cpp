#include "door/mall/logo.h"

#include "door/portico/display.h"

namespace mall {

void DrawLogo(portico::Session& session, int colour) {
  for (size_t i = 0; i < kLogo.size(); ++i)
    portico::PutText(session, kLogo[i], colour, 0, 0, 0, static_cast<int>(8 + i), 4, 1, 0, 0, 1);
  portico::PutText(session, "InterBBS Shopping Door", colour, 0, 0, 0, 14, 4, 1, 0, 0, 1);
}

}  // namespace mall
