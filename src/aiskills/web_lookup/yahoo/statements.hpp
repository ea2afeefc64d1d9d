// A company's financial statements, which come through the yfinance package.
#pragma once

#include "support/task.hpp"
#include "support/text.hpp"

namespace orvalle::web_lookup::yahoo {

bool is_report_type(const Value& report_type);

// `_get_financial_report`: the report map of at most four periods, or None. A package that is
// missing or fails is logged, and gives None too.
Task<Value> get_financial_report(Value self, Value symbol, Value report_type);

Text format_financial_report(const Value& report, const Value& report_type);

}  // namespace orvalle::web_lookup::yahoo
