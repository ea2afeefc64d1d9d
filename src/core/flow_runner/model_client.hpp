// Finding a language-model client for a step. Nothing is cached: each call reads its sources
// afresh.
#pragma once

#include "core/flow_runner/engine.hpp"

namespace orvalle::flow_runner {

// Whether a call can be expected to get through: the client has a key, or a local server.
bool is_usable(const Value& client);

// The first of: the run's own client, the current request's, one built from the configuration, and
// the application's. Failing those, the run's or the application's even without a key; or None.
Value select_client(const Engine& self, const Value& context);

// A new client from the configuration's main model, its model library and the environment. None
// when they name neither a key nor a server, or cannot be read.
Value configured_client(const Engine& self);

}  // namespace orvalle::flow_runner
