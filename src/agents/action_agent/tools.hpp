// The agent's two tools, the host's code executor and its skills.
//
// Every operation gives a result map. What the executor or a skill raises is left to `process`.
#pragma once

#include "host/agent.hpp"

namespace orvalle::action_agent {

// The key of the working memory that holds the latest result.
inline constexpr const char* kResultKey = "tool_result";

Map failure(const Value& error);

Task<Value> run_code(host::Agent self, Value language, Value code);
Task<Value> invoke_skill(host::Agent self, Value skill_name, Value params);

// The same, for what the request's metadata names.
Task<Value> execute_direct(Value self, host::AgentContext context);
Task<Value> call_skill_direct(Value self, host::AgentContext context);

}  // namespace orvalle::action_agent
