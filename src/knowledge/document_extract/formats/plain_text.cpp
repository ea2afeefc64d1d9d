// Text and CSV files. The unit is the line.

#include "knowledge/document_extract/keyword_filter.hpp"
#include "knowledge/document_extract/reader.hpp"
#include "knowledge/document_extract/text_file.hpp"
#include "tables/csv_file.hpp"

namespace orvalle::document_extract {
namespace {

constexpr const char* kType = "text";

Metadata csv_metadata(const Value& path) {
  const tables::CsvFile csv(path);
  const Value rows = csv.rows();
  return {"csv", std::to_string(std::ranges::distance(rows.begin(), rows.end()))};
}

Extract text(const Value& path, Window window) {
  TextFile file(path);
  const auto [begin, end] = window.among(INT64_MAX);
  // A negative max_chars counts from the end, and so needs the whole window.
  const std::int64_t needed = window.max_chars < 0 ? INT64_MAX : window.max_chars;

  std::vector<Text> pieces;
  std::int64_t length = 0;
  while (std::optional<Lines> block = file.read()) {
    if (file.lines_read() <= begin) continue;
    block->take(begin - block->position());
    pieces.push_back(block->take(end - block->position()).text());
    length += std::ssize(pieces.back());
    if (file.lines_read() >= end || length > needed) break;
  }
  const std::int64_t total = file.count_all_lines();
  return Extract{join("", pieces), total, kType}.cut(
      window.max_chars, format("\n... [File truncated, total {} ]", total));
}

// Here a byte-order mark would hide the first heading.
Text outline_text(const Lines& line) {
  const Text text = line.text();
  const bool is_marked = line.position() == 0 && text.starts_with("\uFEFF");
  return (is_marked ? text.slice(1) : text).strip();
}

// Every line that begins with "#" is a heading. Previews come only from before the first.
class OutlineBuilder {
 public:
  explicit OutlineBuilder(std::int64_t max_items) : max_items_(max_items) {}

  // False once the outline is complete.
  bool add(Lines lines) {
    if (!may_add(lines)) return true;
    while (!lines.empty()) {
      if (const Lines line = lines.take(1); may_add(line)) add_line(outline_text(line));
      if (outline_.has_reached(max_items_)) return false;
    }
    return true;
  }

  Outline finish(std::int64_t total_lines) {
    outline_.stats = {{"total_lines", total_lines}, {"headings", headings_}};
    return std::move(outline_);
  }

 private:
  bool wants_preview() const { return headings_ == 0 && outline_.has_room_for_preview(); }
  bool may_add(const Lines& lines) const { return wants_preview() || lines.contains('#'); }

  void add_line(const Text& line) {
    if (line.starts_with("#")) {
      if (headings_++ == 0) outline_.title = line.lstrip("#").strip();
      outline_.add(line);
    } else if (wants_preview() && !line.empty()) {
      outline_.add_preview(line);
    }
  }

  std::int64_t max_items_;
  std::int64_t headings_ = 0;
  Outline outline_{.doc_type = kType};
};

Outline outline(const Value& path, std::int64_t max_items) {
  TextFile file(path);
  OutlineBuilder builder(max_items);
  while (const std::optional<Lines> block = file.read()) {
    if (!builder.add(*block)) break;
  }
  return builder.finish(file.count_all_lines());
}

void search(const Value& path, Search& search) {
  TextFile file(path);
  // Only up to a line break, which a block may still spell with a CR.
  const KeywordFilter filter(search.keyword().split("\n", 1).front());
  while (std::optional<Lines> block = file.read()) {
    if (!filter.may_occur_in(block->text_with_own_line_ends())) continue;
    while (!block->empty()) {
      const std::int64_t number = block->position() + 1;
      const Text line = block->take(1).text();
      if (!filter.may_occur_in(line) || !search.occurs_in(line)) continue;
      search.record(format("Page{}", number), number, line.strip());
      if (search.is_complete()) return;
    }
  }
}

}  // namespace

const Reader kPlainText{csv_metadata, text, outline, search};

}  // namespace orvalle::document_extract
