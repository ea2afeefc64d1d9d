// The Yahoo Finance chart service, which gives both the quote and the daily prices.
#pragma once

#include "support/task.hpp"

namespace orvalle::web_lookup::yahoo {

inline constexpr const char* kName = "Yahoo Finance";
inline constexpr const char* kChartApi =
    "https://query1.finance.yahoo.com/v8/finance/chart/{symbol}";

// `_get_stock_quote`: the quote map, made from the last five days, or None.
Task<Value> get_stock_quote(Value self, Value symbol);

// `_get_stock_history`: at most the last 30 days of the range, oldest first, or None.
Task<Value> get_stock_history(Value self, Value symbol, Value range);

}  // namespace orvalle::web_lookup::yahoo
