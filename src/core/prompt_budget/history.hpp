// The conversation history, and the choice of its recent messages.
//
// An item of the history is the host's own: a map, or an object with `role` and `content`.
#pragma once

#include "support/containers.hpp"

namespace orvalle::prompt_budget {

std::int64_t content_length(const Value& item);

// The item as a model client takes it: its `to_dict()` if it has one, otherwise itself.
Value as_message(const Value& item);

// The last `max_count` items (all of them for 0) with long tool output and long replies shortened,
// less the oldest for as long as more than three remain and they exceed `max_chars`.
// A shortened item is a copy; only an object that refuses to be copied is changed in place.
List select_recent_messages(const Value& self, const Value& messages, const Value& max_count,
                            const Value& max_chars);

}  // namespace orvalle::prompt_budget
