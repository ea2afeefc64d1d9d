// Rolling summaries: the RollingSummary record and the methods of RollingSummaryBuffer.
//
// A buffer is two dicts with the same keys: `_summaries`, whose records are handed out as they are,
// and `_last_access`, in seconds since the epoch. It has no lock and never shrinks by itself.
#pragma once

#include "support/module.hpp"
#include "support/text.hpp"

namespace orvalle::prompt_budget {

void publish_summary_record(const Module& module);

namespace summaries {

void construct(const Value& self, const Value& config);

// These three create the session's record when there is none, and note the access.
Value get(const Value& self, const Value& session_id);
Value update(const Value& self, const Value& session_id, const Text& new_summary,
             const Value& summarized_count);
Text text(const Value& self, const Value& session_id);  // with its heading, or empty

void reset(const Value& self, const Value& session_id);
void clear(const Value& self);

// Drops the idle sessions, then the least recently used of the rest, and tells how many went.
// A limit of 0 stands for the buffer's own.
std::size_t cleanup_idle(const Value& self, const Value& max_idle_seconds,
                         const Value& max_sessions);

}  // namespace summaries
}  // namespace orvalle::prompt_budget
