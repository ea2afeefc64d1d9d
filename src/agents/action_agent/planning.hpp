// The action "auto", in which the agent decides by itself what to do.
#pragma once

#include "host/agent.hpp"

namespace orvalle::action_agent {

// The first that applies: analyses the result that the context already holds, follows a "!"
// shortcut, or asks the model for a plan of one step and carries it out.
Task<Value> auto_execute(host::Agent self, host::AgentContext context);

// The model's opinion of the context's latest result, as the model gave it.
Task<Value> analyze_result(host::Agent self, host::AgentContext context);

}  // namespace orvalle::action_agent
