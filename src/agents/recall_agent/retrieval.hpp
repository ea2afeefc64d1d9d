// The two ways in which long-term memory reaches a model: unasked, before each answer, and through
// the recall tool.
#pragma once

#include "agents/recall_agent/request.hpp"

namespace orvalle::recall_agent {

// Gives "relevant_memories": the preferences, the learned errors and the memories that match the
// user's message. When there are any, "memory_context_prompt" holds them as a part of a prompt.
void get_relevant(const Request& request);

// What matches the keyword from the given date on; failing that, what a wider search finds for the
// keyword at any time.
Task<List> recall_memory(host::Agent self, Value keyword, Value time_point, Value session_id,
                         Value limit);

}  // namespace orvalle::recall_agent
