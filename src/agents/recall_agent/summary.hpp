// The action "summarize": a model condenses a session's recent conversation, and what it learned
// from it is filed for later sessions.
#pragma once

#include "host/agent.hpp"

namespace orvalle::recall_agent {

// Gives "summary_result" and "summarized_count", and leaves the conversation in the store. It does
// nothing without a store or a model, for a short conversation, within five minutes of the last
// summary, or when the model fails.
Task<> summarize(host::Agent self, host::AgentContext context, Value session_id);

}  // namespace orvalle::recall_agent
