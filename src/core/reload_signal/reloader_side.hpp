// What the host's hot-update path calls.
#pragma once

#include "core/reload_signal/signaler.hpp"
#include "support/task.hpp"

namespace orvalle::reload_signal {

// Asks the registered tasks to pause, waits up to 10 seconds for them, and gives their number.
// While another reload is in progress it is refused and gives 0. Once accepted, the reload stays in
// progress until complete_reload or force_reset, even if this call is cancelled.
Task<std::size_t> request_reload(Signaler self, Value reload_type);

Task<> wait_all_paused(Signaler self);

// Releases the tasks, and gives them a moment to resume before the next request is accepted.
Task<> complete_reload(Signaler self);

// Recovery from a reload that was never completed. Waiting tasks are left to their time-outs.
void force_reset(const Signaler& self);

}  // namespace orvalle::reload_signal
