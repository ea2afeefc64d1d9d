// The steps that run a program. Placeholders enter its text unquoted.
#pragma once

#include "core/flow_runner/engine.hpp"
#include "support/task.hpp"

namespace orvalle::flow_runner {

// "shell": runs "command" through the system's shell and gives what it printed. When "timeout"
// passes or the run is cancelled, the command's whole process group is killed.
Task<Text> shell_step(Engine self, Map params, Value context);

// "code": runs "code" in "language" through the run's executor.
Task<Text> code_step(Engine self, Map params, Value context);

}  // namespace orvalle::flow_runner
