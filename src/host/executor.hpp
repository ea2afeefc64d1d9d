// The host's code executor, `ExecutionEngine`, which the host hands to whoever may run code.
#pragma once

#include "support/task.hpp"

namespace orvalle::host {

// Gives the host's `ExecutionResult`, which has `success`, `stdout`, `stderr`, `error`,
// `exit_code`, `execution_time` and `to_llm_message()`. Without `seconds` the executor applies its
// own time limit.
Task<Value> execute_code(Value executor, Value language, Value code,
                         std::optional<std::int64_t> seconds = {});

}  // namespace orvalle::host
