// ActionAgent: the way from a request to its action, and the log of the requests carried out.
#pragma once

#include "host/agent.hpp"

namespace orvalle::action_agent {

void construct(const Value& self, const Map& keywords);

// Carries out the context's "tool_action", leaves the outcome under "tool_result" and gives the
// context back. An exception becomes a failed outcome, and has no entry in the execution log.
Task<Value> process(host::Agent self, host::AgentContext context);

// The newest `limit` entries, oldest first; all of them for 0.
Value execution_log(const Value& self, std::int64_t limit);
void clear_execution_log(const Value& self);

}  // namespace orvalle::action_agent
