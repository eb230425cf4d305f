// The add dialogue: the ten questions of a new product, its confirmation, and the append of the
// product as record n + 1 of the product file.
#pragma once

#include "offline/stocker/session.h"

namespace stocker {

// Asks every field, shows the product and appends it unless the owner answers N or n.
void AddProduct(Session& session);

}  // namespace stocker
