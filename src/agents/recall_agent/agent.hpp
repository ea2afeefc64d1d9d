// RecallAgent: the way from a request to its action.
#pragma once

#include "agents/recall_agent/request.hpp"

namespace orvalle::recall_agent {

void construct(const Value& self, const Map& keywords);

// Carries out the context's "memory_action" and gives the context back. When the action fails, what
// it has done so far stays, and the reason is left under "memory_error".
Task<Value> process(host::Agent self, host::AgentContext context);

// An action that waits for nothing, as a coroutine method. Without a store it does nothing.
template <void (*action)(const Request&)>
Task<> handler(host::Agent self, host::AgentContext context, Value session_id) {
  if (const Value store = self.memory()) action({self, context, session_id, store});
  co_return;
}

}  // namespace orvalle::recall_agent
