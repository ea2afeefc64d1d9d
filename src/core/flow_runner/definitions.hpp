// Workflow definitions: maps that the storage keeps whole, each under the agent that owns it.
// Steps and unknown keys are stored as the caller gives them.
#pragma once

#include "core/flow_runner/engine.hpp"

namespace orvalle::flow_runner {

// `definition` itself; FileNotFoundError when it is None.
Value require_workflow(Value definition, const Value& agent, const Value& id);

Value list_workflows(const Engine& self, const Value& agent);
Value get_workflow(const Engine& self, const Value& agent, const Value& id);

// Completes `data` in place, stores it and returns it.
Map create_workflow(const Engine& self, const Value& agent, const Map& data);

// The copy is disabled, and keeps the schedule's description but has no timer.
Value duplicate_workflow(const Engine& self, const Value& agent, const Value& id,
                         const Value& new_name);

// These three return the definition as the storage then has it.
Value update_workflow(const Engine& self, const Value& agent, const Value& id, const Value& data);
Value toggle_workflow(const Engine& self, const Value& agent, const Value& id,
                      std::optional<bool> enabled);
Value reorder_steps(const Engine& self, const Value& agent, const Value& id, const Value& step_ids);

// The workflow's timer goes with it.
Value delete_workflow(const Engine& self, const Value& agent, const Value& id);

}  // namespace orvalle::flow_runner
