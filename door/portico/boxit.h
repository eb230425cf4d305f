// Framed boxes with a title, a fill and a drop shadow read back from the local screen.
#pragma once

#include <string_view>

#include "door/portico/session.h"

namespace portico {

// Where a box stands: the rows and columns of its corners.
struct BoxArea {
  int top;
  int left;
  int bottom;
  int right;
};

// The characters of a box's frame.
enum class BoxFrame {
  kBlank,  // blanks all round
  kSingle,
  kDouble,
  kDoubleSides,  // double lines left and right, single ones top and bottom
  kDoubleTopAndBottom,
};

// The background of a box's shadow when it has none.
inline constexpr int kNoShadow = -1;

// How DrawBox draws a box, by name. Call sites give only what differs from a single white frame
// on black without fill, shadow or title:
//   DrawBox(session, {.top = 9, .left = 35, .bottom = 19, .right = 70},
//           {.frame = BoxFrame::kDouble, .frameFg = 3, .fillFg = 8, .fillChar = 176,
//            .title = "Main Menu", .titleFg = 12, .titleBg = 4});
struct BoxStyle {
  BoxFrame frame = BoxFrame::kSingle;
  int frameFg = 15;
  int frameBg = 0;
  // The inside is filled with fillChar in fillFg on fillBg when either colour is not 0; black on
  // black leaves the inside as it was.
  int fillFg = 0;
  int fillBg = 0;
  int fillChar = ' ';
  // A shadow right of and below the box in this background (0-7): what the local screen shows
  // there, darkened.
  int shadowBg = kNoShadow;
  // Centred in the top row; left out when it does not fit with two cells either side.
  std::string_view title = "";
  int titleFg = 15;
  int titleBg = 0;
};

void DrawBox(Session& session, const BoxArea& area, const BoxStyle& style);

}  // namespace portico
