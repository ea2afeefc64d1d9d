#include "core/prompt_budget/tokens.hpp"

#include "support/text.hpp"

namespace orvalle::prompt_budget {
namespace {

constexpr double kTokensPerIdeograph = 1.3;
constexpr double kTokensPerOther = 0.35;

constexpr bool is_ideograph(char32_t c) { return c >= 0x4E00 && c <= 0x9FFF; }

// Adds where std::count_if would branch, which mixed text makes unpredictable.
std::size_t count_ideographs(const Text& text) {
  return text.code_points().visit([](auto units) {
    std::size_t count = 0;
    for (const char32_t c : units) count += is_ideograph(c);
    return count;
  });
}

}  // namespace

std::int64_t estimate_tokens(const Value& text) {
  if (!text) return 0;
  const std::size_t ideographs = count_ideographs(text.as<Text>());
  const std::size_t others = text.size() - ideographs;
  return static_cast<std::int64_t>(ideographs * kTokensPerIdeograph + others * kTokensPerOther);
}

}  // namespace orvalle::prompt_budget
