// The step that calls an HTTP API.
#pragma once

#include "core/flow_runner/engine.hpp"
#include "support/task.hpp"

namespace orvalle::flow_runner {

// "api_call": one request, whose answer is the result: JSON pretty-printed, anything else as text.
// A status from 400 up fails the step. Without aiohttp it goes through requests and blocks the
// loop.
Task<Text> api_call_step(Engine self, Map params, Value context);

}  // namespace orvalle::flow_runner
