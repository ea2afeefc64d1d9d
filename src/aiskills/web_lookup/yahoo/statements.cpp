#include "aiskills/web_lookup/yahoo/statements.hpp"

#include "aiskills/web_lookup/http/fetch.hpp"
#include "aiskills/web_lookup/market/figures.hpp"
#include "aiskills/web_lookup/market/report_text.hpp"
#include "aiskills/web_lookup/yahoo/line_items.hpp"
#include "host/logger.hpp"

namespace orvalle::web_lookup::yahoo {
namespace {

constexpr int kWaitSeconds = 45;
constexpr std::size_t kMostPeriods = 4;

struct Statement {
  const char* type;
  const char* table;  // an attribute of yfinance's Ticker
  const char* title;
};

constexpr Statement kStatements[] = {
    {"income", "income_stmt", "Income statement (Income Statement)"},
    {"balance", "balance_sheet", "Balance sheet (Balance Sheet)"},
    {"cashflow", "cashflow", "Cash flow statement (Cash Flow Statement)"},
};

constexpr market::Unit kUnits[] = {{1e12, "ten thousandbillion"},
                                   {1e9, "billion"},
                                   {1e6, "Baiten thousand"},
                                   {1e4, "ten thousand"}};

const Statement* find_statement(const Value& report_type) {
  for (const Statement& statement : kStatements) {
    if (report_type == statement.type) return &statement;
  }
  return nullptr;
}

// None when it is not installed. An installation that is broken throws.
Value load_yfinance() {
  try {
    return import_module("yfinance");
  } catch (const ImportError& error) {
    if (error.value().attr("name").or_else("yfinance") != "yfinance") throw;
    host::logger().warning(
        "yfinance not installed，Yahoo FinanceFinancial statementsQueryUnavailable");
    return None;
  }
}

// A pandas frame with a row for each line item and a column for each period, or None. It blocks:
// even importing the package takes a second.
Value download_table(const Value& symbol, const Statement& statement) {
  try {
    const Value yfinance = load_yfinance();
    if (yfinance.is_none()) return None;
    const Value table = yfinance.call("Ticker", symbol).attr(statement.table, None);
    return table.is_none() || table.attr("empty") ? None : table;
  } catch (const Exception& error) {
    host::logger().warning(
        format("yfinance Fetch {} Financial statementsFailed: {}", symbol, error));
    return None;
  }
}

Value date_text(const Value& label) {
  const bool is_date = label.is_instance(import_from("datetime", "date"));
  return is_date ? label.call("strftime", "%Y-%m-%d") : label.str();
}

// Walking a column, unlike indexing it, gives Python's own numbers rather than NumPy's.
List read_periods(const Value& table) {
  const std::vector<Entry> columns = table.items();
  const List periods;
  for (const auto& [end, column] :
       std::span(columns).first(std::min(columns.size(), kMostPeriods))) {
    const Map fields;
    for (const auto& [name, value] : column.call("dropna").items()) fields.set(name.str(), value);
    if (!fields.empty()) periods.append(Map{{"date", date_text(end)}, {"fields", fields}});
  }
  return periods;
}

Text shown(const Value& value) {
  if (!value.is_number()) return value.str();
  const double amount = value.to_float();
  const Text small = value.is_float() ? market::two_decimals(amount) : value.str();
  return market::in_units(amount, kUnits).value_or(small);
}

market::PeriodText describe(const Value& period) {
  market::PeriodText text{.heading = period.as<Map>().find("date")};
  for (const auto& [name, value] : period.get("fields", Map()).items()) {
    text.figures.push_back({line_item_label(name), shown(value)});
  }
  return text;
}

}  // namespace

bool is_report_type(const Value& report_type) { return find_statement(report_type); }

Task<Value> get_financial_report(Value /*self*/, Value symbol, Value report_type) {
  const Statement* statement = find_statement(report_type);
  if (!statement) co_return None;
  const auto download = [symbol, statement] { return download_table(symbol, *statement); };
  const Value table = co_await off_loop(download, kWaitSeconds);
  if (table.is_none()) co_return None;

  const List periods = read_periods(table);
  if (periods.empty()) co_return None;
  const Map report{{"symbol", symbol},
                   {"report_type", report_type},
                   {"report_name", statement->title},
                   {"periods", periods}};
  co_return report;
}

Text format_financial_report(const Value& report, const Value& /*report_type*/) {
  const Text title = format("{} {}", report.get("symbol", ""), report.get("report_name", ""));
  return market::report_text(title, "Yahoo Finance (yfinance)", report, describe);
}

}  // namespace orvalle::web_lookup::yahoo
