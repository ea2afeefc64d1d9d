// JSON through Python's `json`, whose behaviour and error texts are the contract.
// Non-ASCII characters are always written as they are.
#pragma once

#include "support/text.hpp"

namespace orvalle::json {

Value parse(const Value& text);   // ValueError for bad JSON, RecursionError for very deep JSON
Text dump(const Value& value);    // on one line
Text pretty(const Value& value);  // indented by 2

}  // namespace orvalle::json
