#include "knowledge/document_extract/records.hpp"

namespace orvalle::document_extract {

Value Metadata::to_python() const { return Map{{"doc_type", doc_type}, {"summary", summary}}; }

Extract Extract::cut(std::int64_t max_chars, const Text& marker) const {
  if (std::ssize(content) <= max_chars) return *this;
  return {content.head(max_chars) + marker, total_units, doc_type, /*truncated=*/true};
}

Value Extract::to_python() const {
  return Map{{"content", content},
             {"total_units", total_units},
             {"doc_type", doc_type},
             {"truncated", truncated}};
}

Value Outline::to_python() const {
  return Map{{"doc_type", doc_type}, {"title", title}, {"outline", lines}, {"stats", stats}};
}

Value Match::to_python() const {
  return Map{{"location", location}, {"line_number", line_number}, {"context", context}};
}

Text table_line(const std::vector<Text>& texts, std::int64_t most) {
  const List cells;
  for (const Text& text : texts) cells.append(text.head(most));
  return join(" | ", cells);
}

}  // namespace orvalle::document_extract
