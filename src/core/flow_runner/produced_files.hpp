// The files that a step produced, which the host's file store then offers to the user.
#pragma once

#include "core/flow_runner/engine.hpp"
#include "core/flow_runner/step.hpp"

namespace orvalle::flow_runner {

// A map of "path" (resolved) and "name" (as it was found) for each existing file that the step's
// parameters or its result name. The application's credential files are never among them: a web
// page or a model can put any path into a result.
List detect_files(const Value& step_type, const Value& result, const Value& params);

// Registers those files and returns the store's records. A failure costs only records.
List register_files(const Engine& engine, const Step& step, const Value& result,
                    const Map& context);

}  // namespace orvalle::flow_runner
