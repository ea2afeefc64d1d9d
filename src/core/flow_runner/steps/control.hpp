// The steps that steer the run itself.
#pragma once

#include "core/flow_runner/engine.hpp"
#include "support/task.hpp"

namespace orvalle::flow_runner {

// "condition": evaluates "expression" over `steps` and `variables`. The action "on_true" or
// "on_false" stops the run if it is "stop"; any other lets it go on.
Text condition_step(const Engine& self, const Map& params, const Value& context);

// "delay": pauses for "seconds", between 0.1 and 300, without holding up the event loop.
Task<Text> delay_step(Engine self, Map params, Value context);

}  // namespace orvalle::flow_runner
