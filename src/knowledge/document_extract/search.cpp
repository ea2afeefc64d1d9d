#include "knowledge/document_extract/search.hpp"

#include <algorithm>

#include "support/module.hpp"

namespace orvalle::document_extract {

void Search::record(Text location, std::int64_t number, const Text& text, std::int64_t window) {
  matches_.push_back(
      {std::move(location), number, this_module().call("_context_around", text, keyword_, window)});
}

Text context_around(const Text& text, const Text& keyword_lower, std::int64_t window) {
  window = std::clamp(window, INT64_MIN / 4, INT64_MAX / 4);  // leaves room for the sums below
  const std::optional<std::size_t> found = text.lower().find(keyword_lower);
  if (!found) return text.head(2 * window);

  const auto position = static_cast<std::int64_t>(*found);
  const std::int64_t length = std::ssize(text);
  const std::int64_t start = std::max<std::int64_t>(0, position - window);
  const std::int64_t end =
      std::min<std::int64_t>(length, position + std::ssize(keyword_lower) + window);
  return Text(start > 0 ? "..." : "") + text.slice(start, end) + Text(end < length ? "..." : "");
}

}  // namespace orvalle::document_extract
