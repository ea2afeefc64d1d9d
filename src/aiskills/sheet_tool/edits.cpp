#include "aiskills/sheet_tool/edits.hpp"

#include "aiskills/sheet_tool/json_shapes.hpp"

namespace orvalle::sheet_tool {
namespace {

// An array of rows, or one row.
Text append_row(const Worksheet& sheet, const Value& data) {
  const List given = require_array(data, "data");
  if (given.empty()) throw ValueError("data holds no row");
  const List rows = given[0].is<List>() ? given : List{data};
  std::int64_t number = sheet.last_row();
  for (const Value& row : rows) sheet.write_row(++number, require_array(row, "a row"));
  return format("Appended {} rows to worksheet '{}'", rows.size(), sheet.title());
}

void fill_with_formula(const Worksheet& sheet, std::int64_t column, const Text& pattern) {
  const CellStyle look{.font = style("Font", "name"_a = kFormulaFont, "color"_a = kFormulaColour)};
  for (std::int64_t row = 2, last = sheet.last_row(); row <= last; ++row) {
    sheet.write(row, column, pattern.replace("{ROW}", std::to_string(row)), look);
  }
}

// {"header": ..., "formula": "=A{ROW}*2"} or {"header": ..., "values": [...]}
Text add_column(const Worksheet& sheet, const Value& data) {
  const Map fields = require_object(data, "data");
  const Value header = fields.get("header", "New Column");
  const std::int64_t column = sheet.last_column() + 1;
  const CellStyle look{
      .font = style("Font", "bold"_a = true, "color"_a = kHeaderTextColour),
      .fill = style("PatternFill", "fill_type"_a = "solid", "start_color"_a = kHeaderFillColour)};
  sheet.write(1, column, header, look);

  if (const Value formula = fields.get("formula")) {
    fill_with_formula(sheet, column, formula.as<Text>());
  } else if (const Value values = fields.get("values")) {
    std::int64_t row = 1;
    for (const Value& value : require_array(values, "values")) sheet.write(++row, column, value);
  }
  return format("Added column '{}' to worksheet '{}'", header, sheet.title());
}

// {"cell": "A1", "value": ...}
Text update_cell(const Worksheet& sheet, const Value& data) {
  const Map fields = require_object(data, "data");
  const Value reference = fields.get("cell", "A1");
  const Value value = fields.get("value", "");
  sheet.write(reference, value);
  return format("Updated cell {} = {}", reference, value);
}

constexpr Edit kEdits[] = {
    {"append_row", append_row},
    {"add_column", add_column},
    {"update_cell", update_cell},
};

}  // namespace

std::span<const Edit> edits() { return kEdits; }

}  // namespace orvalle::sheet_tool
