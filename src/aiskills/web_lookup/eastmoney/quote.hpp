// The real-time quote of one security.
#pragma once

#include "support/task.hpp"
#include "support/text.hpp"

namespace orvalle::web_lookup::eastmoney {

// `_get_stock_quote`: the quote map, or None. Each figure in it is a float, or the empty text where
// the service has none, or the service's own text where that is no number.
Task<Value> get_stock_quote(Value self, Value code, Value market);

Text format_large_number(const Value& amount);  // `_fmt_large_number`
Text format_quote(const Value& quote);          // `_format_quote`

}  // namespace orvalle::web_lookup::eastmoney
