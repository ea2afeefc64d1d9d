// Past runs: reading, deleting and counting them. Lists are newest first.
#pragma once

#include "core/flow_runner/engine.hpp"

namespace orvalle::flow_runner {

Value list_runs(const Engine& self, const Value& agent, const Value& workflow_id,
                const Value& limit);
Value list_all_runs(const Engine& self, const Value& limit);
Value delete_all_runs(const Engine& self);

// These two find the run by its id alone, whichever agent it belongs to.
Value get_run(const Engine& self, const Value& agent, const Value& run_id);
bool delete_run(const Engine& self, const Value& agent, const Value& run_id);

// Deletes all but the newest `keep_count` runs, and says how many went.
std::size_t cleanup_old_runs(const Engine& self, const Value& agent, const Value& workflow_id,
                             std::int64_t keep_count);

// "success_runs" and "failed_runs" count workflows by their last run, not run records.
Map get_stats(const Engine& self, const Value& agent);

}  // namespace orvalle::flow_runner
