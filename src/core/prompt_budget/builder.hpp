// The methods of PromptBudget, which plans the messages of one model call.
#pragma once

#include "support/containers.hpp"
#include "support/text.hpp"

namespace orvalle::prompt_budget::builder {

void construct(const Value& self, const Value& config);

// The system prompt, the memory context and the session's summary, each when there is one and cut
// to its share; then the recent history; then the user's message, which is never cut. With
// budgeting switched off nothing is cut, no summary is sent and the stats stay as they were.
List build_context(const Value& self, const Value& system_prompt, const Value& memory_context,
                   const Value& history, const Value& user_message, const Value& session_id,
                   const Value& tools_schema);

// A prompt over the budget is cut to four fifths of it, at the end of a line unless the first line
// alone is too long, and gets a note that says so.
Text trim_system_prompt(const Value& self, const Text& prompt, const Value& budget);

Map build_stats(const Value& self);  // a copy
Value summary_buffer(const Value& self);

}  // namespace orvalle::prompt_budget::builder
