// The host discovers skills only in its `aiskills` package, the directory of this module's own
// file, so each installed skill gets a symbolic link there. Nothing but links is ever removed.
#pragma once

#include "aiskills/market_client/client.hpp"

namespace orvalle::market_client {

// Replaces an older link. When none can be made, that is logged and is no error.
void link_skill(const Client& self, const Value& slug, const Value& target_dir);

void unlink_skill(const Value& slug);

}  // namespace orvalle::market_client
