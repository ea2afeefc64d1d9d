#include "aiskills/web_lookup/search/listing.hpp"

namespace orvalle::web_lookup {

Text listing(const Text& heading, const Value& results, std::span<const Detail> details) {
  std::vector<Text> lines{heading, ""};
  std::size_t number = 0;
  for (const Value& result : results) {
    lines.push_back(format("{}. {}", ++number, result.get("title", "notitle")));
    for (const Detail& detail : details) {
      const Value value = result.get(detail.key);
      const bool shown = detail.shows_zero ? !value.is_none() && value != "" : bool(value);
      if (shown) lines.push_back(format("   {}: {}", detail.label, value));
    }
    lines.emplace_back();
  }
  return join("\n", lines);
}

}  // namespace orvalle::web_lookup
