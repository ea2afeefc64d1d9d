#include "tables/workbook.hpp"

#include "support/containers.hpp"

namespace orvalle::tables {

std::int64_t Sheet::dimension(const char* name) const {
  return sheet_.attr(name, None).or_else(0).as<std::int64_t>();
}

Value Sheet::rows() const {
  return has_cells() ? sheet_.call("iter_rows", "values_only"_a = true) : List();
}

std::vector<Text> Sheet::first_row() const {
  if (!has_cells()) return {};
  const List rows = List::from(
      sheet_.call("iter_rows", "min_row"_a = 1, "max_row"_a = 1, "values_only"_a = true));
  return rows.empty() ? std::vector<Text>() : cell_texts(rows[0]);
}

Workbook::Workbook(const Value& path, Formulas formulas)
    : book_(import_from("openpyxl", "load_workbook")(
          path, "read_only"_a = true, "data_only"_a = formulas == Formulas::as_results)),
      close_([this] { book_.call("close"); }) {}

std::vector<Text> Workbook::sheet_names() const {
  return book_.attr("sheetnames").as<std::vector<Text>>();
}

std::vector<Text> cell_texts(const Value& row) {
  std::vector<Text> texts;
  for (const Value& cell : row) texts.push_back(text_or_empty(cell));
  return texts;
}

}  // namespace orvalle::tables
