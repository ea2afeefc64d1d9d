#include "aiskills/web_lookup/eastmoney/skill.hpp"

#include "aiskills/web_lookup/eastmoney/report.hpp"
#include "aiskills/web_lookup/eastmoney/service.hpp"
#include "aiskills/web_lookup/market/query.hpp"
#include "host/logger.hpp"

namespace orvalle::web_lookup::eastmoney {
namespace {

using host::SkillResult;
using market::found;
using market::not_found;

Task<SkillResult> answer_quote(Value self, Value code, Value market_word) {
  const Value quote = co_await self.call("_get_stock_quote", code, market_word);
  if (!quote) co_return not_found(format("Stock code not found {} 'srowssituationData。", code));
  co_return found(quote.get("name", code), self.call("_format_quote", quote), quote);
}

Task<SkillResult> answer_report(Value self, Value code, Value market_word, Text type) {
  const Value report = co_await self.call("_get_financial_report", code, market_word, type);
  if (!report) {
    co_return not_found(
        format("Stock code not found {} 'sFinancial statementsData。"
               "Note：Hong Kong stockandUS stockFinancial statementsTemporarilyNot supported。",
               code));
  }
  co_return found(format("{} {}", report.get("stock_name", code), report.get("report_name", "")),
                  self.call("_format_financial_report", report, type), report);
}

Task<SkillResult> answer(Value self, Value code, Value keyword, Value market_word,
                         Value report_type) {
  if (!code) {
    const Value hit = co_await self.call("_search_stock_code", keyword);
    if (!hit) co_return not_found(format("Not foundand '{}' Correlation'sStock。", keyword));
    code = hit["code"];
    market_word = hit.get("market", market_word);
    host::logger().info(format("ViaKeywords '{}' FoundStock: {}", keyword, code));
  }
  const Text type = market::normalised_report_type(report_type);
  if (type == "quote") co_return co_await answer_quote(self, code, market_word);
  if (is_report_type(type)) co_return co_await answer_report(self, code, market_word, type);
  co_return market::unsupported(type, "quote/balance/income/cashflow/indicator");
}

}  // namespace

host::SkillInfo skill_info() {
  return {
      .name = "eastmoney-stock",
      .description =
          "【East MoneyStockQuery】QueryAshare、Hong Kong stock、US stock'sReal-time quotesand"
          "Financial statementsData。SupportsViaStock codeorKeywordsSearchStock。"
          "Real-time quotesReturn：StockName、whenfrontPrice、Change percentage、Volume、Turnover rate、"
          "P/E ratioetc.Info。"
          "Financial statementsReturn：Balance sheet、Income statement、Cash flow statement、"
          "Main financial indicatorsetc.。"
          "AshareCodeExample: 000001(Ping An Bankrows), 600519(Kweichow Moutai); "
          "Hong Kong stockCodeAddsuffix: 00700.HK; US stockCode: AAPL.US",
      .category = "finance",
      .parameters = {
          {.name = "code",
           .type = "string",
           .description = "Stock code（if 000001、600519、00700.HK、AAPL.US）"},
          {.name = "keyword",
           .type = "string",
           .description = "StockNameKeywordsSearch（if Moutai、Tencent、Appleresult）"},
          {.name = "market",
           .type = "string",
           .description = "MarketType: auto=autoRecognition, sh=Shanghai market, "
                          "sz=Shenzhen market, hk=Hong Kong stock, us=US stock",
           .fallback = "auto",
           .choices = {"auto", "sh", "sz", "hk", "us"}},
          {.name = "report_type",
           .type = "string",
           .description = "QueryType: quote=Real-time quotes(Default), balance=Balance sheet, "
                          "income=Income statement, cashflow=Cash flow statement, "
                          "indicator=Main financial indicators",
           .fallback = "quote",
           .choices = {"quote", "balance", "income", "cashflow", "indicator"}},
      }};
}

Task<SkillResult> execute(Value self, Value code, Value keyword, Value market, Value report_type,
                          Map /*ignored*/) {
  if (!code && !keyword) co_return not_found("pleaseProvides code or keyword Parameter。");
  co_return co_await market::run_query(kName, answer(self, code, keyword, market, report_type));
}

}  // namespace orvalle::web_lookup::eastmoney
