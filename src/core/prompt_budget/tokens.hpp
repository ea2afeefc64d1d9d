// A rough token count that needs no tokenizer.
#pragma once

#include "support/value.hpp"

namespace orvalle::prompt_budget {

// 1.3 for each character of the main CJK block and 0.35 for any other, rounded down.
std::int64_t estimate_tokens(const Value& text);

}  // namespace orvalle::prompt_budget
