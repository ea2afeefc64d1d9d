#include "aiskills/web_lookup/eastmoney/security.hpp"

#include <algorithm>

#include "aiskills/web_lookup/eastmoney/service.hpp"
#include "aiskills/web_lookup/http/headers.hpp"

namespace orvalle::web_lookup::eastmoney {
namespace {

struct Market {
  const char* word;
  const char* number;
  const char* suffix;  // that users add to its codes
};

constexpr Market kShenzhen{"sz", "0", ""};
constexpr Market kShanghai{"sh", "1", ""};
constexpr Market kHongKong{"hk", "116", ".HK"};
constexpr Market kNasdaq{"us", "105", ".US"};
// The model is not offered these two words: they carry a search hit's exchange to its quote.
constexpr Market kNewYork{"nyse", "106", ".US"};
constexpr Market kAmerican{"amex", "107", ".US"};

constexpr Market kMarkets[] = {kShenzhen, kShanghai, kHongKong, kNasdaq, kNewYork, kAmerican};

constexpr std::string_view kNasdaqTickers[] = {"AAPL", "MSFT", "GOOGL", "GOOG", "AMZN",
                                               "META", "NVDA", "TSLA",  "NFLX", "AMD",
                                               "INTC", "PYPL", "SBUX",  "COST"};

Text bare(const Text& code, const Market& market) { return code.replace(market.suffix, ""); }

const Market& guess_market(const Text& code) {
  if (code.ends_with(kHongKong.suffix)) return kHongKong;
  if (code.ends_with(kNasdaq.suffix)) {
    return std::ranges::count(kNasdaqTickers, bare(code, kNasdaq).utf8()) ? kNasdaq : kNewYork;
  }
  return code.starts_with("6") || code.starts_with("9") ? kShanghai : kShenzhen;
}

const Market& named_market(const Value& word) {
  for (const Market& market : kMarkets) {
    if (word == market.word) return market;
  }
  return kShenzhen;
}

const char* word_for(const Value& number) {
  for (const Market& market : kMarkets) {
    if (number == market.number) return market.word;
  }
  return "auto";
}

}  // namespace

Task<Value> search_stock_code(Value self, Value keyword) {
  const Map params{{"input", keyword}, {"type", "14"}, {"token", kSearchToken}, {"count", "5"}};
  const Request request{self.attr("SEARCH_API"), params, module_headers(), kLookupLimits};
  const Value answer = co_await fetch(request, json_object);

  const Value table = answer ? answer.get("QuotationCodeTable") : None;
  const Value suggestions = table ? table.get("Data") : None;
  if (!suggestions) co_return None;
  const Value first = suggestions[0];
  const Map hit{{"code", first.get("Code", "")},
                {"market", word_for(first.get("MktNum"))},
                {"name", first.get("Name", "")}};
  co_return hit;
}

Text build_secid(const Value& code, const Value& market) {
  if (!code) return {};
  const Text trimmed = code.str().strip();
  const Market& home = market == "auto" ? guess_market(trimmed) : named_market(market);
  return format("{}.{}", home.number, bare(trimmed, home));
}

}  // namespace orvalle::web_lookup::eastmoney
