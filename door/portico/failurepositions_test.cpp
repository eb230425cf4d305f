#include "door/portico/failurepositions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <span>

#include "door/portico/dropfiles/dropfile.h"

namespace portico {
namespace {

TEST(FailurePositions, NoTwoPlacesShareOne) {
  const std::set<int> distinct(std::begin(position::kAll), std::end(position::kAll));
  EXPECT_EQ(distinct.size(), std::size(position::kAll));
}

// A format's failures name a position of the list, so the check above covers them too.
TEST(FailurePositions, EveryDropFileFormatReportsOneOfTheList) {
  for (const DropFileFormat* format : DropFileFormats()) {
    EXPECT_NE(std::find(std::begin(position::kAll), std::end(position::kAll), format->position),
              std::end(position::kAll))
        << format->name;
  }
}

}  // namespace
}  // namespace portico
