#include "aiskills/web_lookup/market/figures.hpp"

#include <cmath>

namespace orvalle::web_lookup::market {

Value rounded(const Value& number, int decimals) { return builtin("round")(number, decimals); }

int price_decimals(const Value& stated) {
  constexpr int kMost = 22;  // the last power of ten that a double holds exactly
  if (!stated.is_int() || stated.is_bool()) return kUsualDecimals;
  const int decimals = stated.as<int>();
  return decimals >= 0 && decimals <= kMost ? decimals : kUsualDecimals;
}

Text two_decimals(double number) { return format("{:.2f}", number); }

std::optional<Text> in_units(double amount, std::span<const Unit> largest_first) {
  for (const Unit& unit : largest_first) {
    if (std::abs(amount) >= unit.size) return two_decimals(amount / unit.size) + Text(unit.word);
  }
  return std::nullopt;
}

}  // namespace orvalle::web_lookup::market
