// Installing a skill: its directory, then its link, then its entry in the record.
// The answer is {ok, slug, version, path}, or {ok, error}.
#pragma once

#include "aiskills/market_client/client.hpp"
#include "support/task.hpp"

namespace orvalle::market_client {

// Through the tool when there is one, else from the registry; never both. First puts back the
// old skill that a killed installation set aside, and clears away what such installations left
// behind (see scratch.hpp).
Task<Value> install(Client self, Value slug, Value version, Value force);

Task<Map> install_with_tool(Client self, Value slug, Value version, bool force);

// The registry serves only a skill's current files, whichever version is asked for.
Task<Map> install_from_registry(Client self, Value slug, Value version, bool force);

}  // namespace orvalle::market_client
