// What the readers answer with. Python sees each record as a dict with the keys in this order.
#pragma once

#include "support/containers.hpp"
#include "support/text.hpp"

namespace orvalle::document_extract {

inline constexpr const char* kUnknownType = "unknown";

struct Metadata {
  const char* doc_type = kUnknownType;
  Text summary;

  Value to_python() const;
};

struct Extract {
  Text content;
  std::int64_t total_units = 0;
  const char* doc_type;
  bool truncated = false;

  // With a content longer than `max_chars` cut there, as a Python slice would, and `marker` added.
  Extract cut(std::int64_t max_chars, const Text& marker) const;
  Value to_python() const;
};

struct Outline {
  const char* doc_type = kUnknownType;
  Text title;
  std::vector<Text> lines;
  Map stats;

  void add(Text line) { lines.push_back(std::move(line)); }
  bool has_reached(std::int64_t count) const { return std::ssize(lines) >= count; }

  // A document without headings is outlined by the beginnings of its first few lines of text.
  bool has_room_for_preview() const { return !has_reached(5); }
  void add_preview(const Text& text) { add(Text("  ") + text.head(100)); }

  Value to_python() const;
};

struct Match {
  Text location;
  std::int64_t line_number;  // or that of the paragraph, row, slide or page
  Value context;

  Value to_python() const;
};

// Each of `texts` cut to `most` characters, as one line of a table.
Text table_line(const std::vector<Text>& texts, std::int64_t most = INT64_MAX);

}  // namespace orvalle::document_extract
