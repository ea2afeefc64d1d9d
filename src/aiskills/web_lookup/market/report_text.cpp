#include "aiskills/web_lookup/market/report_text.hpp"

namespace orvalle::web_lookup::market {

Text report_text(const Text& title, const char* source, const Value& report,
                 PeriodText (*describe)(const Value&)) {
  const Value periods = report.get("periods");
  if (!periods) return format("{}: noData", title);

  std::vector<Text> lines{format("=== {} ===", title), format("Datacomesource: {}", source), ""};
  std::size_t number = 0;
  for (const Value& period : periods) {
    const auto [heading, figures] = describe(period);
    ++number;
    lines.push_back(format("--- {} ---", heading ? *heading : format("No.{}period", number)));
    for (const auto& [label, amount] : figures) lines.push_back(format("  {}: {}", label, amount));
    lines.emplace_back();
  }
  return join("\n", lines);
}

}  // namespace orvalle::web_lookup::market
