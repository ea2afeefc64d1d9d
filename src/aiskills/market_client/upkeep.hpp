// Removing and updating installed skills.
#pragma once

#include "aiskills/market_client/client.hpp"
#include "support/task.hpp"

namespace orvalle::market_client {

// Removes the directory, the link and the entry in the record. A skill counts as installed while
// either its directory or its entry exists. An old skill that a killed installation set aside is
// put back first (see scratch.hpp), and so removed too.
Task<Map> uninstall(Client self, Value slug);

// Has the tool update one skill, or all for an empty slug, once any of them that a killed
// installation set aside is put back. The record stays as it is.
Task<Map> update(Client self, Value slug);

}  // namespace orvalle::market_client
