// The application's admin server: where it is, and one exchange with it.
#pragma once

#include "aiskills/console_tool/guards.hpp"

namespace orvalle::console_tool {

// Taken from the environment at the first use, and from the skill's `_base_url` after that.
Value base_url(const Value& self);

// Sends a call that has passed the guards. A failure of the exchange is a failed result.
Task<host::SkillResult> send(Value self, Call call);

}  // namespace orvalle::console_tool
