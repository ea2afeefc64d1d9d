#include "aiskills/web_lookup/eastmoney/report.hpp"

#include "aiskills/web_lookup/eastmoney/service.hpp"
#include "aiskills/web_lookup/http/headers.hpp"
#include "aiskills/web_lookup/market/figures.hpp"
#include "aiskills/web_lookup/market/report_text.hpp"
#include "support/regex.hpp"

namespace orvalle::web_lookup::eastmoney {
namespace {

struct Field {
  const char* code;
  const char* label;
};

// Every period begins with these two.
constexpr Field kDate{"REPORT_DATE", "Reportperiod"};
constexpr Field kDateName{"REPORT_DATE_NAME", "ReportperiodName"};

constexpr Field kBalance[] = {
    {"TOTAL_ASSETS", "AssetalwaysTotal"},
    {"TOTAL_CURRENT_ASSETS", "Total current assets"},
    {"MONETARYFUNDS", "Monetary funds"},
    {"ACCOUNTS_RECE", "shouldReceivables"},
    {"INVENTORY", "Inventory"},
    {"TOTAL_LIABILITIES", "Total liabilities"},
    {"TOTAL_CURRENT_LIABILITIES", "Total current liabilities"},
    {"TOTAL_NONCURRENT_LIABILITIES", "non-Total current liabilities"},
    {"TOTAL_EQUITY", "thehasTotal equity"},
    {"TOTAL_PARENT_EQUITY", "AttributableatParent company shareholders' equity"},
};

constexpr Field kIncome[] = {
    {"TOTAL_OPERATE_INCOME", "Total operating revenue"},
    {"OPERATE_INCOME", "Operating revenuein"},
    {"OPERATE_COST", "Operating cost"},
    {"OPERATE_PROFIT", "Operating profit"},
    {"TOTAL_PROFIT", "ProfitalwaysAmount"},
    {"NETPROFIT", "Net profit"},
    {"PARENT_NETPROFIT", "Attributable to parentNet profit"},
    {"SALE_EXPENSE", "Selling expenseuse"},
    {"MANAGE_EXPENSE", "ManagementExpenseuse"},
    {"RESEARCH_EXPENSE", "ResearchsendExpenseuse"},
    {"FINANCE_EXPENSE", "Finance expenseuse"},
};

constexpr Field kCashFlow[] = {
    {"NETCASH_OPERATE", "Net cash from operating activities"},
    {"SALES_SERVICES", "SellingmerchantProductreceived'sPresentfund"},
    {"PAY_SERVICES", "Payment for goods purchased'sPresentfund"},
    {"NETCASH_INVEST", "Net cash from investing activities"},
    {"INVEST_PAY", "Investment payment'sPresentfund"},
    {"NETCASH_FINANCE", "Net cash from financing activities"},
    {"ACCEPT_INVEST", "AbsorptionInvestmentreceived'sPresentfund"},
    {"CCE_ADD", "Presentfundandetc.Net equivalentsIncreaseAmount"},
};

constexpr Field kIndicators[] = {
    {"BASIC_EPS", "BasicEarnings per share"},
    {"WEIGHTAVG_ROE", "WeightedReturn on equity(%)"},
    {"MGJZC", "everyshareNet assets"},
    {"XSMLL", "Gross profit margin(%)"},
    {"XSJLL", "Net profit margin(%)"},
    {"ZCFZL", "Debt to asset ratio(%)"},
    {"QDZCFZL", "Current liability to asset ratio(%)"},
    {"YYZSRZZL", "Total operating revenuesameYoY growthlong(%)"},
    {"JQJZCSYL", "Return on equity(%)"},
};

struct Definition {
  const char* type;
  const char* service_name;
  const char* title;
  std::span<const Field> fields;
};

constexpr Definition kDefinitions[] = {
    {"balance", "RPT_DMSK_FN_BALANCE", "Balance sheet", kBalance},
    {"income", "RPT_DMSK_FN_INCOME", "Income statement", kIncome},
    {"cashflow", "RPT_DMSK_FN_CASHFLOW", "Cash flow statement", kCashFlow},
    {"indicator", "RPT_F10_FINANCE_MAINFINADATA", "Main financial indicators", kIndicators},
};

constexpr market::Unit kUnits[] = {{1e8, "billion"}, {1e4, "ten thousand"}};

// The code goes into an SQL-like filter, which has no way to escape anything.
constinit const Regex kSafeCode("[A-Za-z0-9._-]*");

const Definition* find_definition(const Value& report_type) {
  for (const Definition& definition : kDefinitions) {
    if (report_type == definition.type) return &definition;
  }
  return nullptr;
}

Request report_request(const Value& address, const Definition& definition, const Value& code) {
  return {.url = address,
          .params = Map{{"reportName", definition.service_name},
                        {"columns", "ALL"},
                        {"filter", format("(SECURITY_CODE=\"{}\")", code.str())},
                        {"pageNumber", "1"},
                        {"pageSize", "4"},
                        {"sortTypes", "-1"},
                        {"sortColumns", kDate.code},
                        {"source", "WEB"},
                        {"client", "WEB"},
                        {"ut", kDataToken}},
          .headers = with_header(module_headers(), "Referer", "https://data.eastmoney.com/"),
          .limits = kReportLimits};
}

Map read_period(const Value& row, const Definition& definition) {
  const Value date = row.get(kDate.code, "");
  const Map period{{kDate.label, date ? date.str().head(10) : date},  // without its time of day
                   {kDateName.label, row.get(kDateName.code, "")}};
  for (const Field& field : definition.fields) period.set(field.label, row.get(field.code, ""));
  return period;
}

Map read_report(const Value& rows, const Definition& definition, const Value& code) {
  const Value first = rows[0];
  const Value name =
      first.get("SECURITY_NAME_ABBR").or_else(first.get("SECURITY_NAME")).or_else(code);
  const List periods;
  for (const Value& row : rows) periods.append(read_period(row, definition));
  return {{"stock_code", code},
          {"stock_name", name},
          {"report_type", definition.type},
          {"report_name", definition.title},
          {"periods", periods}};
}

Text shown(const Value& value) {
  if (!value.is_number()) return value.str();
  return market::in_units(value.to_float(), kUnits).value_or(value.str());
}

market::PeriodText describe(const Value& period) {
  market::PeriodText text;
  for (const auto& [label, value] : period.items()) {
    if (label == kDate.label) {
      text.heading.emplace(value);
    } else if (label == kDateName.label) {
      if (!text.heading) text.heading.emplace(value);
    } else if (!value.is_none() && value != "") {
      text.figures.push_back({label, shown(value)});
    }
  }
  return text;
}

}  // namespace

bool is_report_type(const Value& report_type) { return find_definition(report_type); }

Task<Value> get_financial_report(Value self, Value code, Value /*market*/, Value report_type) {
  const Definition* definition = find_definition(report_type);
  if (!definition || !kSafeCode.full_match(code.str())) co_return None;
  const Request request = report_request(self.attr("FINANCE_API"), *definition, code);
  const Value answer = co_await fetch(request, json_object);

  const Value result = answer ? answer.get("result") : None;
  const Value rows = result ? result.get("data") : None;
  co_return rows ? read_report(rows, *definition, code) : None;
}

Text format_financial_report(const Value& report, const Value& /*report_type*/) {
  const Text title = format("{} ({}) {}", report.get("stock_name", ""),
                            report.get("stock_code", ""), report.get("report_name", ""));
  return market::report_text(title, kName, report, describe);
}

}  // namespace orvalle::web_lookup::eastmoney
