#include "aiskills/web_lookup/yahoo/skill.hpp"

#include "aiskills/web_lookup/market/query.hpp"
#include "aiskills/web_lookup/yahoo/chart.hpp"
#include "aiskills/web_lookup/yahoo/statements.hpp"

namespace orvalle::web_lookup::yahoo {
namespace {

using host::SkillResult;
using market::found;
using market::not_found;

Task<SkillResult> answer_quote(Value self, Text symbol, Value range) {
  const Value quote = co_await self.call("_get_stock_quote", symbol);
  if (!quote) {
    co_return not_found(format(
        "Stock code not found {} 'srowssituationData。pleaseConfirmCodeiswhether1stconfirm。",
        symbol));
  }
  if (range) {
    const Value history = co_await self.call("_get_stock_history", symbol, range);
    if (history) quote.set("history", history);
  }
  co_return found(quote.get("short_name", symbol), self.call("_format_yahoo_quote", quote), quote);
}

Task<SkillResult> answer_report(Value self, Text symbol, Text type) {
  const Value report = co_await self.call("_get_financial_report", symbol, type);
  if (!report) {
    co_return not_found(
        format("Not found {} 'sFinancial statementsData。"
               "Yahoo FinanceFinancial statementsPrimarySupportsUS stock。",
               symbol));
  }
  co_return found(format("{} {}", report.get("symbol", symbol), report.get("report_name", "")),
                  self.call("_format_financial_report", report, type), report);
}

Task<SkillResult> answer(Value self, Text symbol, Value range, Text type) {
  if (type == "quote") co_return co_await answer_quote(self, symbol, range);
  if (is_report_type(type)) co_return co_await answer_report(self, symbol, type);
  co_return market::unsupported(type, "quote/income/balance/cashflow");
}

}  // namespace

host::SkillInfo skill_info() {
  return {
      .name = "yahoo-finance",
      .description =
          "【Yahoo FinanceStockQuery】QueryallGlobal stocks'sReal-time quotes、HistoryDataand"
          "Financial statements。SupportsUS stock、Hong Kong stock、Ashareetc.allGlobalMarket。"
          "Real-time quotesReturn：StockName、whenfrontPrice、Change percentage、Volume、MarketValue、"
          "52weekRangeetc.Info。"
          "Financial statementsReturn：Income statement(income)、Balance sheet(balance)、"
          "Cash flow statement(cashflow)etc.。"
          "US stockCodeExample: AAPL, GOOGL, MSFT; Hong Kong stockCode: 0700.HK; AshareCode: 600519.SS",
      .category = "finance",
      .parameters = {
          {.name = "symbol",
           .type = "string",
           .description = "Stock code（if AAPL, 0700.HK, 600519.SS）",
           .required = true},
          {.name = "range",
           .type = "string",
           .description = "Historical quotesRange（Optional）: 1d=1Sun, 5d=5Sun, 1mo=1Month, "
                          "3mo=3Month, 6mo=6Month, 1y=1Year, ytd=Year1sttoToday, max=All",
           .fallback = "",
           .choices = {"", "1d", "5d", "1mo", "3mo", "6mo", "1y", "ytd", "max"}},
          {.name = "report_type",
           .type = "string",
           .description = "QueryType: quote=Real-time quotes(Default), income=Income statement, "
                          "balance=Balance sheet, cashflow=Cash flow statement",
           .fallback = "quote",
           .choices = {"quote", "income", "balance", "cashflow"}},
      }};
}

Task<SkillResult> execute(Value self, Value symbol, Value range, Value report_type,
                          Map /*ignored*/) {
  if (!symbol) co_return not_found("pleaseProvidesStock code(symbol)Parameter。");
  const Text ticker = symbol.str().strip().upper();
  const Text type = market::normalised_report_type(report_type);
  co_return co_await market::run_query(kName, answer(self, ticker, range, type));
}

}  // namespace orvalle::web_lookup::yahoo
