// Shortens a tool's output before a model sees it.
#pragma once

#include "support/text.hpp"

namespace orvalle::prompt_budget {

// `content` itself when it fits. Longer JSON keeps its important fields; any other text, and JSON
// that is too deep or too wide for the parser, keeps its head and its tail.
Value compress_tool_output(const Value& content, const Value& max_chars);

// The JSON half of the above, for a parsed value. The limit is an aim and no promise: important
// fields and short arrays stay whole. Beyond a `depth` of 3 the text is simply truncated.
Text compress_json(const Value& data, const Value& max_chars, std::int64_t depth);

}  // namespace orvalle::prompt_budget
