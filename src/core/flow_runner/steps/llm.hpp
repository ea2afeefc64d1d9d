// The step that asks a language model.
#pragma once

#include "core/flow_runner/engine.hpp"
#include "support/task.hpp"

namespace orvalle::flow_runner {

// "llm": one exchange of "system" and "prompt". "temperature" and "max_tokens" count only together
// with a "model" other than the client's own, because only then is a client built for the call.
Task<Value> llm_step(Engine self, Map params, Value context);

}  // namespace orvalle::flow_runner
