// Changing the current department of a store visit (order menu item 5).
#pragma once

#include "door/mall/mallsession.h"
#include "door/portico/session.h"

namespace mall {

// Lists the store's ten department slots and takes the name the caller types, upper-cased; Enter
// alone keeps the current department. Any name is accepted.
void ChangeDepartment(portico::Session& session, MallSession& visit);

}  // namespace mall
