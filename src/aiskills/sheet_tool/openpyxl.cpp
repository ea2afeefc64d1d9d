#include "aiskills/sheet_tool/openpyxl.hpp"

#include "support/errors.hpp"

namespace orvalle::sheet_tool {
namespace {

Value column_letter(std::int64_t column) {
  return import_from("openpyxl.utils", "get_column_letter")(column);
}

void fill_cell(const Value& cell, const Value& value, const CellStyle& style) {
  const auto apply = [&](const char* aspect, const Value& setting) {
    if (!setting.is_none()) cell.set_attr(aspect, setting);
  };
  cell.set_attr("value", value);
  apply("font", style.font);
  apply("fill", style.fill);
  apply("alignment", style.alignment);
  apply("border", style.border);
}

}  // namespace

bool has_openpyxl() {
  try {
    for (const char* name : {"openpyxl", "openpyxl.styles", "openpyxl.utils"}) import_module(name);
    return true;
  } catch (const ImportError&) {
    return false;
  }
}

void Worksheet::write(std::int64_t row, std::int64_t column, const Value& value,
                      const CellStyle& style) const {
  fill_cell(sheet_.call("cell", row, column), value, style);
}

void Worksheet::write(const Value& reference, const Value& value, const CellStyle& style) const {
  // Checked first, because merely looking up a range makes every cell in it.
  import_from("openpyxl.utils.cell", "coordinate_from_string")(reference);
  fill_cell(sheet_[reference], value, style);
}

void Worksheet::write_row(std::int64_t row, const List& values, const CellStyle& style) const {
  std::int64_t column = 0;
  for (const Value& value : values) write(row, ++column, value, style);
}

void Worksheet::set_column_width(std::int64_t column, const Value& width) const {
  const Value columns = sheet_.attr("column_dimensions");
  columns[column_letter(column)].set_attr("width", width);
}

void Worksheet::add_filter(std::int64_t last_row, std::int64_t last_column) const {
  sheet_.attr("auto_filter")
      .set_attr("ref", format("A1:{}{}", column_letter(last_column), last_row));
}

}  // namespace orvalle::sheet_tool
