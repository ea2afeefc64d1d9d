// Naming a security: from a word to its code and market, and from those to the service's id.
#pragma once

#include "support/task.hpp"
#include "support/text.hpp"

namespace orvalle::web_lookup::eastmoney {

// `_search_stock_code`: the "code", "market" and "name" of the first suggestion, or None.
Task<Value> search_stock_code(Value self, Value keyword);

// `_build_secid`: the market's number, a point and the code. For the market "auto" the number is
// guessed from the code.
Text build_secid(const Value& code, const Value& market);

}  // namespace orvalle::web_lookup::eastmoney
