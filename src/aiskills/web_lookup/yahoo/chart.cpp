#include "aiskills/web_lookup/yahoo/chart.hpp"

#include <algorithm>
#include <span>
#include <vector>

#include "aiskills/web_lookup/http/fetch.hpp"
#include "aiskills/web_lookup/http/headers.hpp"
#include "aiskills/web_lookup/market/figures.hpp"
#include "host/logger.hpp"

namespace orvalle::web_lookup::yahoo {
namespace {

using market::rounded;

constexpr Limits kLimits{.request_seconds = 15, .wait_seconds = 30};
constexpr std::size_t kHistoryDays = 30;

struct Currency {
  const char* code;
  const char* sign;
};

constexpr Currency kCurrencies[] = {{"USD", "$"}, {"HKD", "HK$"}, {"CNY", "¥"},
                                    {"EUR", "€"}, {"JPY", "¥"},   {"GBP", "£"}};

// One figure for each day. Any of them may be None, and the series need not be equally long.
using Series = std::vector<Value>;

Series series(const Value& owner, const char* name) {
  return owner.get(name).or_else(List()).as<Series>();
}

struct Bars {
  Series open, close, high, low, volume;

  static Bars of(const Value& result) {
    const Value quotes = result.get("indicators", Map()).get("quote");
    const Value bars = quotes ? quotes[0] : Map();
    return {series(bars, "open"), series(bars, "close"), series(bars, "high"), series(bars, "low"),
            series(bars, "volume")};
  }
};

// The "chart" member of the answer; empty when there is no answer.
Task<Value> fetch_chart(Value skill, Value symbol, Value range) {
  const Text encoded = library("urllib.parse").call("quote_plus", symbol).as<Text>();
  const Map params{{"interval", "1d"}, {"range", range}, {"includePrePost", "false"}};
  const Map headers{{"User-Agent", kUserAgent}};
  const Text address = skill.attr("QUOTE_API").as<Text>().replace("{symbol}", encoded);
  const Request request{address, params, headers, kLimits};
  const Value answer = co_await fetch(request, json_object);
  co_return answer.or_else(Map()).get("chart", Map());
}

Value currency_sign(const Value& code) {
  for (const Currency& currency : kCurrencies) {
    if (code == currency.code) return currency.sign;
  }
  return code;
}

// The last close before the current day's. "chartPreviousClose" is only the fall-back, because it
// is the close before the whole window.
Value previous_close(const Value& meta, const Series& closes) {
  for (std::size_t days = closes.size(); days > 1; --days) {
    const Value& close = closes[days - 2];
    if (!close.is_none()) return rounded(close, market::price_decimals(meta.get("priceHint")));
  }
  return meta.get("chartPreviousClose", meta.get("previousClose", 0));
}

// The price that `comes_first` puts before all others, on the days that have one.
template <class Order>
Value extreme(Series prices, Order comes_first) {
  std::erase_if(prices, [](const Value& price) { return !price; });
  return prices.empty() ? 0 : rounded(*std::min_element(prices.begin(), prices.end(), comes_first));
}

Map read_quote(const Value& meta, const Bars& bars, const Value& symbol) {
  const Value currency = meta.get("currency", "USD");
  const Value price = meta.get("regularMarketPrice", 0);
  const Value previous = previous_close(meta, bars.close);
  const bool comparable = previous.is_number() && previous > 0;
  const Value change = comparable ? rounded(price - previous) : 0;
  return {{"symbol", meta.get("symbol", symbol)},
          {"short_name", meta.get("shortName", symbol)},
          {"currency", currency},
          {"currency_symbol", currency_sign(currency)},
          {"exchange_name", meta.get("exchangeName", "")},
          {"market_state", meta.get("marketState", "")},
          {"current_price", price},
          {"previous_close", previous},
          {"change_amount", change},
          {"change_percent", comparable ? rounded(change / previous * 100) : 0},
          {"recent_high", extreme(bars.high, std::greater())},
          {"recent_low", extreme(bars.low, std::less())},
          {"volume", bars.volume.empty() ? 0 : bars.volume.back()},
          {"fifty_two_week_high", meta.get("fiftyTwoWeekHigh", 0)},
          {"fifty_two_week_low", meta.get("fiftyTwoWeekLow", 0)},
          {"regular_market_time", meta.get("regularMarketTime", 0)},
          {"source", kName}};
}

Value local_date(const Value& time) {
  if (!time) return "";
  const Value moment = import_from("datetime", "datetime").call("fromtimestamp", time);
  return moment.call("strftime", "%Y-%m-%d");
}

// The row of one bar. A figure that is missing or false (None, 0) is 0.
Map daily_row(const Series& times, const Bars& bars, std::size_t day) {
  const auto of = [day](const Series& figures) {
    return day < figures.size() ? figures[day].or_else(0) : 0;
  };
  return Map{
      {"date", local_date(times[day])},   {"open", rounded(of(bars.open))},
      {"close", rounded(of(bars.close))}, {"high", rounded(of(bars.high))},
      {"low", rounded(of(bars.low))},     {"volume", of(bars.volume)},
  };
}

// Every bar makes a row, so that a malformed one fails the history even where it would not be
// kept.
List read_history(const Series& times, const Bars& bars) {
  const std::size_t days = std::min(times.size(), bars.close.size());
  std::vector<Value> rows;
  rows.reserve(days);
  for (std::size_t day = 0; day < days; ++day) rows.push_back(daily_row(times, bars, day));
  return list_of(std::span(rows).last(std::min(days, kHistoryDays)));
}

}  // namespace

Task<Value> get_stock_quote(Value self, Value symbol) {
  const Value chart = co_await fetch_chart(self, symbol, "5d");
  const Value results = chart.get("result");
  if (!results) {
    if (const Value error = chart.get("error"); error.is<Map>() && error) {
      host::logger().error(format("Yahoo FinanceAPIError: {}", error.get("description", error)));
    }
    co_return None;
  }
  const Value meta = results[0].get("meta");
  co_return meta ? read_quote(meta, Bars::of(results[0]), symbol) : None;
}

Task<Value> get_stock_history(Value self, Value symbol, Value range) {
  const Value chart = co_await fetch_chart(self, symbol, range);
  const Value results = chart.get("result");
  if (!results) co_return None;
  co_return read_history(series(results[0], "timestamp"), Bars::of(results[0]));
}

}  // namespace orvalle::web_lookup::yahoo
