// The financial reports of a mainland stock: the main figures of its last four periods.
#pragma once

#include "support/task.hpp"
#include "support/text.hpp"

namespace orvalle::web_lookup::eastmoney {

bool is_report_type(const Value& report_type);

// `_get_financial_report`: the report map, or None. Its periods map labels to the service's values.
Task<Value> get_financial_report(Value self, Value code, Value market, Value report_type);

Text format_financial_report(const Value& report, const Value& report_type);

}  // namespace orvalle::web_lookup::eastmoney
