// Running a workflow: its steps strictly in order, until one fails or gives "__STOP__"; the rest
// are recorded as skipped. There are no retries and no jumps, and "enabled" is not consulted.
//
// The steps of a run share one map, the run context, which they may change:
//
//   agentid, workflow_id, workflow_name, trigger_source
//   variables, secrets                       by name
//   steps_results                            by position, counted from 1, and by step id
//   browser_page                             the open page, which is closed with the run
//   skill_registry, executor, llm_client     the caller's services, or None
#pragma once

#include "core/flow_runner/engine.hpp"
#include "support/task.hpp"

namespace orvalle::flow_runner {

// Gives the run record. An exception or a cancellation passes on, but only after the run has been
// wound up as "failed".
Task<Map> run_workflow(Engine self, Value agent, Value workflow_id, Value variables,
                       Value skill_registry, Value executor, Value llm_client);

}  // namespace orvalle::flow_runner
