// Condition expressions: Python's own, restricted to names, literals, subscripts, comparisons and
// plain arithmetic. With no calls and no attributes, an expression can reach only what it is given.
#pragma once

#include "support/containers.hpp"
#include "support/text.hpp"

namespace orvalle::flow_runner {

// `_ALLOWED_BUILTINS`
Map allowed_builtins();

// The truth of `expression`, whose names come from `names` and then from `_ALLOWED_BUILTINS`. Bad
// or forbidden syntax is a ValueError, and nothing has been evaluated then. So is, before it takes
// the memory, arithmetic that would build an enormous text or list.
bool safe_eval(const Text& expression, const Value& names);

}  // namespace orvalle::flow_runner
