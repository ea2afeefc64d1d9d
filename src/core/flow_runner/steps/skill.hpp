// The step that calls a skill of the host.
#pragma once

#include "core/flow_runner/engine.hpp"
#include "support/task.hpp"

namespace orvalle::flow_runner {

// "skill": calls the skill "name" for the run's agent, with the other parameters as keywords. A
// parameter "_agent_path" fails the call: a workflow cannot act as another agent.
Task<Value> skill_step(Engine self, Map params, Value context);

}  // namespace orvalle::flow_runner
