// Prices and amounts. They stay Python numbers, because 0, 1 and 1.0 read differently in a text.
#pragma once

#include "support/text.hpp"

namespace orvalle::web_lookup::market {

inline constexpr int kUsualDecimals = 2;

// Python's round(): an integer stays an integer.
Value rounded(const Value& number, int decimals = kUsualDecimals);

// The number of decimals that a service states for its prices; the usual two when it states
// nothing sensible.
int price_decimals(const Value& stated);

Text two_decimals(double number);

struct Unit {
  double size;
  const char* word;
};

// The amount in the first of the units that it reaches; nothing when it reaches none.
std::optional<Text> in_units(double amount, std::span<const Unit> largest_first);

}  // namespace orvalle::web_lookup::market
