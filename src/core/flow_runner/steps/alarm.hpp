// The step that sets a reminder.
#pragma once

#include "core/flow_runner/engine.hpp"
#include "support/task.hpp"

namespace orvalle::flow_runner {

// "alarm": stores and arms an alarm that will send "message" to the agent "target_agentid". From
// then on it is the host's; each run sets a new one.
Task<Text> alarm_step(Engine self, Map params, Value context);

}  // namespace orvalle::flow_runner
