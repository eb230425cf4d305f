// The five edit pages and the three list pages of the store information editor, each read
// afresh from the store file.
#pragma once

#include "offline/ownerkit/ownerkit.h"
#include "platform/status.h"

namespace ownerkit {

// Pages 1 to 5. A choice of exactly 1 to 10 asks that item again; a choice whose value is 1 to
// 10 writes the record and shows the page again; anything else goes on to the next page.
platform::Status EditStore(Owner& owner);
// Pages 1 to 3, each waiting for Enter.
platform::Status ListStore(Owner& owner);

}  // namespace ownerkit
