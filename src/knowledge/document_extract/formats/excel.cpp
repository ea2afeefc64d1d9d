// Workbooks, through openpyxl. The unit is the row, counted within each sheet.

#include <algorithm>

#include "knowledge/document_extract/reader.hpp"
#include "tables/workbook.hpp"

namespace orvalle::document_extract {
namespace {

using tables::Formulas;
using tables::Sheet;
using tables::Workbook;

constexpr const char* kType = "excel";
constexpr std::int64_t kLongestOutlineCell = 30;

Metadata metadata(const Value& path) {
  const Workbook workbook(path, Formulas::as_written);
  const std::vector<Text> names = workbook.sheet_names();
  Value rows = 0;  // the file's own claims, which can add up to anything
  for (const Text& name : names) rows = rows + workbook.sheet(name).row_count();
  const Text sheets = format("{}worksheets", names.size());
  return {kType, rows > 0 ? format("{}, {} of data", sheets, rows) : sheets};
}

// The text of a workbook as it grows. Here the window's limit is the number of the last row shown
// in each sheet, not a count from the offset.
class Listing {
 public:
  explicit Listing(Window window) : window_(window) {}

  void add(Text line) {
    length_ += std::ssize(line) + !lines_.empty();
    lines_.push_back(std::move(line));
  }

  void add_rows(const Sheet& sheet) {
    for (std::int64_t number = 0; const Value& row : sheet.rows()) {
      ++rows_walked_;
      if (++number < window_.offset) continue;
      if (window_.limit > 0 && number > window_.limit) {
        return add(format("... (Only showing first {} )", window_.limit));
      }
      add(tables::tab_separated(row));
      if (is_too_long()) return;
    }
  }

  bool is_too_long() const { return length_ > window_.max_chars; }

  Extract finish() const {
    return Extract{join("\n", lines_), rows_walked_, kType}.cut(
        window_.max_chars, format("\n\n... [File truncated, total {} ]", rows_walked_));
  }

 private:
  Window window_;
  std::vector<Text> lines_;
  std::int64_t length_ = 0;  // of the lines once they are joined
  std::int64_t rows_walked_ = 0;
};

Extract text(const Value& path, Window window) {
  const Workbook workbook(path, Formulas::as_results);
  const std::vector<Text> names = workbook.sheet_names();
  Listing listing(window);
  listing.add(format("Worksheets: {}", join(", ", names)));
  for (const Text& name : names) {
    listing.add(format("\n=== Worksheets: {} ===", name));
    listing.add_rows(workbook.sheet(name));
    if (listing.is_too_long()) break;
  }
  return listing.finish();
}

void describe_sheet(Outline& outline, const Sheet& sheet) {
  if (sheet.row_count() <= 0) return;
  const std::vector<Text> header = sheet.first_row();
  if (!std::ranges::all_of(header, &Text::empty)) {
    outline.add(format("  Columns: {}", table_line(header, kLongestOutlineCell)));
  }
  outline.add(format("  Data: {} × {}cols", sheet.row_count(), sheet.column_count()));
}

Outline outline(const Value& path, std::int64_t max_items) {
  const Workbook workbook(path, Formulas::as_written);
  const std::vector<Text> names = workbook.sheet_names();
  Outline outline{.doc_type = kType, .stats = {{"sheets", names.size()}}};
  for (const Text& name : names) {
    if (outline.title.empty()) outline.title = name;
    outline.add(format("📊 {}", name));
    describe_sheet(outline, workbook.sheet(name));
    if (outline.has_reached(max_items)) break;
  }
  return outline;
}

void search(const Value& path, Search& search) {
  const Workbook workbook(path, Formulas::as_results);
  for (const Text& name : workbook.sheet_names()) {
    for (std::int64_t row = 0; const Value& cells : workbook.sheet(name).rows()) {
      ++row;
      for (std::int64_t column = 0; const Text& text : tables::cell_texts(cells)) {
        ++column;
        if (!search.occurs_in(text)) continue;
        search.record(format("worksheet(s)'{}'Page{}row, col{}cols", name, row, column), row, text);
        if (search.is_complete()) return;
      }
    }
  }
}

}  // namespace

const Reader kExcel{metadata, text, outline, search};

}  // namespace orvalle::document_extract
