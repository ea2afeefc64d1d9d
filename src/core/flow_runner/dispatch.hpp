// From a step to the executor of its type.
//
// An executor is a method of the engine that takes the rendered parameters and the run context. It
// returns the result or a coroutine that gives it, or it throws: ValueError for a bad parameter,
// RuntimeError for a missing service or a failed execution.
#pragma once

#include "core/flow_runner/step.hpp"
#include "support/task.hpp"

namespace orvalle::flow_runner {

// A failing executor is a failed outcome. Only cancellation, a step that is no map and parameters
// that cannot be rendered are thrown.
Task<Outcome> execute_step(Engine self, Value step_map, Value context);

}  // namespace orvalle::flow_runner
