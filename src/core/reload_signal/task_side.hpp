// What an agent's task calls.
#pragma once

#include "core/reload_signal/signaler.hpp"
#include "support/task.hpp"

namespace orvalle::reload_signal {

// Registering an id again replaces its record; its place and a paused mark stay.
void register_task(const Signaler& self, const Value& task_id, const Value& agent_name);
void unregister_task(const Signaler& self, const Value& task_id);

// The pause point. Gives (True, the kind of reload) after a pause that saw the reload completed,
// and otherwise the module's `_NO_RELOAD`, (False, ""). The task counts as paused only while it is
// in here.
Task<Value> check_and_wait(Signaler self, Value task_id);

}  // namespace orvalle::reload_signal
