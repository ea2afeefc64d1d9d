#include "aiskills/web_lookup/yahoo/quote_text.hpp"

#include "aiskills/web_lookup/yahoo/chart.hpp"

namespace orvalle::web_lookup::yahoo {
namespace {

struct Line {
  const char* pattern;  // of the currency sign and the value
  const char* key;
};

constexpr Line kLines[] = {
    {"whenfrontPrice: {0}{1}", "current_price"},
    {"Change amount: {0}{1}", "change_amount"},
    {"Change percentage: {1}%", "change_percent"},
    {"Previous close: {0}{1}", "previous_close"},
    {"Nearperiodmosthigh: {0}{1}", "recent_high"},
    {"Nearperiodmostlow: {0}{1}", "recent_low"},
    {"Volume: {1}", "volume"},
};

const char* state_label(const Value& state) {
  if (state == "PRE") return " [Marketfront]";
  if (state == "POST") return " [Marketafter]";
  if (state == "CLOSED") return " [alreadyClose]";
  if (state == "REGULAR") return " [Tradingin]";
  return "";
}

Text history_table(const Value& rows, const Value& sign) {
  std::vector<Text> lines{format("--- Historical quotes（recent{}Sun） ---", rows.size()),
                          format("{:<12} {:>10} {:>10} {:>10} {:>10} {:>12}", "Date", "openMarket",
                                 "Close", "mosthigh", "mostlow", "Volume")};
  for (const Value& row : rows) {
    Text line = format("{!s:<12}", row.get("date", ""));
    for (const char* key : {"open", "close", "high", "low"}) {
      line += format(" {}{:>9.2f}", sign, row.get(key, 0));
    }
    lines.push_back(line + format(" {!s:>12}", row.get("volume", 0)));
  }
  return join("\n", lines);
}

}  // namespace

Text format_quote(const Value& quote) {
  const Value sign = quote.get("currency_symbol", "$");
  const Value symbol = quote.get("symbol", "");
  std::vector<Text> lines{format("=== {} ({}) ==={}", quote.get("short_name", symbol), symbol,
                                 state_label(quote.get("market_state"))),
                          format("Datacomesource: {} | Tradingthe: {}", quote.get("source", kName),
                                 quote.get("exchange_name", "")),
                          ""};
  for (const Line& line : kLines) {
    lines.push_back(format(line.pattern, sign, quote.get(line.key, "-")));
  }

  const Value high = quote.get("fifty_two_week_high");
  const Value low = quote.get("fifty_two_week_low");
  if (high || low) {
    lines.push_back(format("52weekmosthigh: {}{}", sign, high.or_else("-")));
    lines.push_back(format("52weekmostlow: {}{}", sign, low.or_else("-")));
  }
  if (const Value history = quote.get("history")) {
    lines.emplace_back();
    lines.push_back(history_table(history, sign));
  }
  return join("\n", lines);
}

}  // namespace orvalle::web_lookup::yahoo
