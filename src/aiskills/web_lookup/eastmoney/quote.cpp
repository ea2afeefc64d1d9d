#include "aiskills/web_lookup/eastmoney/quote.hpp"

#include <cmath>

#include "aiskills/web_lookup/eastmoney/service.hpp"
#include "aiskills/web_lookup/http/headers.hpp"
#include "aiskills/web_lookup/market/figures.hpp"
#include "support/errors.hpp"
#include "support/module.hpp"

namespace orvalle::web_lookup::eastmoney {
namespace {

constexpr const char* kRequestedFields =
    "f43,f44,f45,f46,f47,f48,f50,f51,f52,f55,f57,f58,f60,f116,f117,f162,f167,f168,f169,f170,f171,"
    "f292,f301,f302,f303,f304,f305,f306,f59";

// The service sends fractions as scaled integers. Prices have as many decimals as field f59 says.
enum class Scale { none, hundredths, price };

struct Field {
  const char* key;
  const char* code;
  Scale scale;
};

constexpr Field kFields[] = {
    {"current_price", "f43", Scale::price},
    {"yesterday_close", "f60", Scale::price},
    {"open_price", "f46", Scale::price},
    {"high_price", "f44", Scale::price},
    {"low_price", "f45", Scale::price},
    {"volume", "f47", Scale::none},
    {"amount", "f48", Scale::none},
    {"amplitude", "f171", Scale::hundredths},
    {"change_percent", "f170", Scale::hundredths},
    {"change_amount", "f169", Scale::price},
    {"turnover_rate", "f168", Scale::hundredths},
    {"pe_ratio", "f162", Scale::hundredths},
    {"pb_ratio", "f167", Scale::hundredths},
    {"total_market_cap", "f116", Scale::none},
    {"circulating_market_cap", "f117", Scale::none},
};

struct Line {
  const char* pattern;
  const char* key;
  bool is_large = false;
};

constexpr Line kLines[] = {
    {"whenfrontPrice: {}", "current_price"},
    {"Change percentage: {}%", "change_percent"},
    {"Change amount: {}", "change_amount"},
    {"Todayopen: {}", "open_price"},
    {"mosthigh: {}", "high_price"},
    {"mostlow: {}", "low_price"},
    {"Previous close: {}", "yesterday_close"},
    {"Amplitude: {}%", "amplitude"},
    {"Volume: {}Hand", "volume"},
    {.pattern = "Turnover: {}", .key = "amount", .is_large = true},
    {"Turnover rate: {}%", "turnover_rate"},
    {"P/E ratio(Move): {}", "pe_ratio"},
    {"P/B ratio: {}", "pb_ratio"},
    {.pattern = "Total market cap: {}", .key = "total_market_cap", .is_large = true},
    {.pattern = "Circulating market cap: {}", .key = "circulating_market_cap", .is_large = true},
};

constexpr market::Unit kUnits[] = {
    {1e12, "ten thousandbillion"}, {1e8, "billion"}, {1e4, "ten thousand"}};

bool is_missing(const Value& raw) { return raw.is_none() || raw == "-" || raw == ""; }

std::optional<double> number_in(const Value& raw) {
  try {
    return raw.to_float();
  } catch (const ValueError&) {
  } catch (const TypeError&) {
  }
  return std::nullopt;
}

Value figure(const Value& raw, Scale scale, int price_decimals) {
  if (is_missing(raw)) return "";
  const std::optional<double> number = number_in(raw);
  if (!number) return raw.str();
  if (scale == Scale::none) return *number;
  const int decimals = scale == Scale::price ? price_decimals : 2;
  return market::rounded(*number / std::pow(10.0, decimals), decimals);
}

Map read_quote(const Value& data, const Value& code, const Value& market_word) {
  const Map quote{{"code", data.get("f57", code)}, {"name", data.get("f58", "")}};
  const int decimals = market::price_decimals(data.get("f59"));
  for (const Field& field : kFields) {
    quote.set(field.key, figure(data.get(field.code), field.scale, decimals));
  }
  quote.set("market", market_word);
  quote.set("source", kName);
  return quote;
}

}  // namespace

Task<Value> get_stock_quote(Value self, Value code, Value market) {
  const Value secid = self.call("_build_secid", code, market);
  if (!secid) co_return None;
  const Map params{{"secid", secid}, {"fields", kRequestedFields}, {"ut", kDataToken}};
  const Request request{self.attr("QUOTE_API"), params, module_headers(), kLookupLimits};
  const Value answer = co_await fetch(request, json_object);
  const Value data = answer ? answer.get("data") : None;
  co_return data ? read_quote(data, code, market) : None;
}

Text format_large_number(const Value& amount) {
  if (is_missing(amount)) return "-";
  const std::optional<double> number = number_in(amount);
  if (!number) return amount.str();
  return market::in_units(*number, kUnits).value_or(market::two_decimals(*number));
}

Text format_quote(const Value& quote) {
  const Value shorten = this_module().attr("EastMoneyStockSkill").attr("_fmt_large_number");
  std::vector<Text> lines{format("=== {} ({}) ===", quote.get("name", ""), quote.get("code", "")),
                          format("Datacomesource: {}", quote.get("source", kName)), ""};
  for (const Line& line : kLines) {
    const Value value = quote.get(line.key, "-");
    lines.push_back(format(line.pattern, line.is_large ? shorten(value) : value));
  }
  return join("\n", lines);
}

}  // namespace orvalle::web_lookup::eastmoney
