// Reading a workbook through openpyxl's read-only mode, which streams the rows.
#pragma once

#include "support/scope.hpp"
#include "support/text.hpp"

namespace orvalle::tables {

// A chart sheet counts as a sheet without rows. A Sheet must not outlive its Workbook.
class Sheet {
 public:
  explicit Sheet(Value sheet) : sheet_(std::move(sheet)) {}

  // As the file states them, which it need not: then they are 0.
  std::int64_t row_count() const { return dimension("max_row"); }
  std::int64_t column_count() const { return dimension("max_column"); }

  // An iterable of rows, from the first on and empty ones included; see cell_texts.
  Value rows() const;
  std::vector<Text> first_row() const;

 private:
  std::int64_t dimension(const char* name) const;
  bool has_cells() const { return sheet_.has_attr("iter_rows"); }

  Value sheet_;
};

// What a cell that holds a formula reads as.
enum class Formulas {
  as_written,
  as_results,  // the value last saved with the file, or none
};

// Keeps the file open for as long as it lives.
class Workbook {
 public:
  Workbook(const Value& path, Formulas formulas);

  std::vector<Text> sheet_names() const;
  Sheet sheet(const Text& name) const { return Sheet(book_[name]); }

 private:
  Value book_;
  Finally close_;
};

// The text form of each value of a row; the empty text for an empty cell.
std::vector<Text> cell_texts(const Value& row);

inline Text tab_separated(const Value& row) { return join("\t", cell_texts(row)); }

}  // namespace orvalle::tables
