// The two ways in which long-term memory reaches a model: unasked, before each answer, and through
// the recall tool.
#pragma once

#include "agents/recall_agent/request.hpp"

namespace orvalle::recall_agent {

// Gives "relevant_memories": the preferences, the learned errors and the memories that match the
// user's message. When there are any, "memory_context_prompt" holds them as a part of a prompt.
void get_relevant(const Request& request);

inline constexpr const char* kRecallDoc =
    "A tool method that large models call through the <recall> tag. Its search scope includes\n"
    "global memory.\n"
    "\n"
    "keyword: the search keyword, for fuzzy match and semantic search.\n"
    "time_point: a time reference like \"2025-01\" or \"2025-01-15\", taken as the start time.\n"
    "session_id: the session to search; empty means a search across sessions.\n"
    "limit: the number of results to return.";

Task<List> recall_memory(host::Agent self, Value keyword, Value time_point, Value session_id,
                         Value limit);

}  // namespace orvalle::recall_agent
