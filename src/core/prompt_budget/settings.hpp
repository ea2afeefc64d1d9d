// The settings records, ContextBudget and ContextConfig.
//
// Both are dataclasses that the host may change at any time, so nothing here keeps a copy of a
// field from one call to the next. Every limit and budget counts code points.
#pragma once

#include "support/module.hpp"

namespace orvalle::prompt_budget {

void publish_settings(const Module& module);

// `config` itself, or a new default ContextConfig when there is none.
Value config_or_default(const Value& config);

// Any number as a limit, truncated toward zero. Beyond 64 bits it saturates.
std::int64_t to_limit(const Value& number);

// Whether a text, or a message's list of parts, is longer than the limit.
bool exceeds(const Value& content, std::int64_t limit);

}  // namespace orvalle::prompt_budget
