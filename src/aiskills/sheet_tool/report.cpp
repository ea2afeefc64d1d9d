#include "aiskills/sheet_tool/report.hpp"

#include <algorithm>

#include "aiskills/sheet_tool/json_shapes.hpp"
#include "aiskills/sheet_tool/openpyxl.hpp"

namespace orvalle::sheet_tool {
namespace {

constexpr std::int64_t kLongestTitle = 31;  // the file format's limit

// Automatic column widths, in characters.
constexpr std::size_t kMeasuredRows = 50;
constexpr std::size_t kPadding = 4;
constexpr std::size_t kNarrowest = 10;
constexpr std::size_t kWidest = 50;

struct Theme {
  CellStyle header;
  CellStyle even_row;
  CellStyle odd_row;
  CellStyle formula;
};

Value solid_fill(const char* colour) {
  return style("PatternFill", "fill_type"_a = "solid", "start_color"_a = colour,
               "end_color"_a = colour);
}

Theme make_theme() {
  const Value line = style("Side", "style"_a = "thin", "color"_a = "D0D5DD");
  const Value border =
      style("Border", "left"_a = line, "right"_a = line, "top"_a = line, "bottom"_a = line);
  const CellStyle plain{
      .font = style("Font", "name"_a = "SimHei", "size"_a = 10),
      .alignment = style("Alignment", "vertical"_a = "center", "wrap_text"_a = true),
      .border = border};
  CellStyle shaded = plain;
  shaded.fill = solid_fill("F7FAFC");
  return {.header = {.font = style("Font", "name"_a = "SimHei", "size"_a = 11, "bold"_a = true,
                                   "color"_a = kHeaderTextColour),
                     .fill = solid_fill(kHeaderFillColour),
                     .alignment = style("Alignment", "horizontal"_a = "center",
                                        "vertical"_a = "center", "wrap_text"_a = true),
                     .border = border},
          .even_row = shaded,
          .odd_row = plain,
          .formula = {.font = style("Font", "name"_a = kFormulaFont, "size"_a = 10,
                                    "color"_a = kFormulaColour),
                      .border = border}};
}

struct Table {
  List headers;
  std::vector<List> rows;
};

Table table_of(const Value& content) {
  Table table{.headers = require_array(content.get("headers", List()), "headers")};
  for (const Value& row : require_array(content.get("rows", List()), "rows")) {
    table.rows.push_back(require_array(row, "a row"));
  }
  return table;
}

void write_table(const Worksheet& sheet, const Table& table, const Theme& theme) {
  std::int64_t number = 1;
  sheet.write_row(number, table.headers, theme.header);
  for (const List& row : table.rows) {
    ++number;
    sheet.write_row(number, row, number % 2 == 0 ? theme.even_row : theme.odd_row);
  }
}

void write_formulas(const Worksheet& sheet, const Value& formulas, const Theme& theme) {
  for (const auto& [reference, formula] : require_object(formulas, "formulas").items()) {
    sheet.write(reference, formula, theme.formula);
  }
}

// One for each column that has a header.
List automatic_widths(const Table& table) {
  const auto measured = std::span(table.rows).first(std::min(table.rows.size(), kMeasuredRows));
  List widths;
  for (std::size_t column = 0; column < table.headers.size(); ++column) {
    std::size_t longest = text_or_empty(table.headers[column]).size();
    for (const List& row : measured) {
      if (column < row.size()) longest = std::max(longest, text_or_empty(row[column]).size());
    }
    widths.append(std::clamp(longest + kPadding, kNarrowest, kWidest));
  }
  return widths;
}

void lay_out(const Worksheet& sheet, const Table& table, const Value& content) {
  const Value given = content.get("col_widths");
  std::int64_t column = 0;
  for (const Value& width : given ? require_array(given, "col_widths") : automatic_widths(table)) {
    sheet.set_column_width(++column, width);
  }
  if (const Value corner = content.get("freeze_panes")) sheet.freeze_panes(corner);
  if (content.get("auto_filter") && !table.headers.empty()) {
    sheet.add_filter(table.rows.size() + 1, table.headers.size());
  }
}

}  // namespace

Report build_report(const Map& description, const Value& title) {
  Report report{.workbook = import_from("openpyxl", "Workbook")()};
  const Value& workbook = report.workbook;
  workbook.call("remove", workbook.attr("active"));
  const Theme theme = make_theme();
  for (const auto& [name, content] : description.items()) {
    if (!content.is<Map>()) continue;
    const Worksheet sheet(workbook.call("create_sheet", name.as<Text>().head(kLongestTitle)));
    const Table table = table_of(content);
    write_table(sheet, table, theme);
    write_formulas(sheet, content.get("formulas", Map()), theme);
    lay_out(sheet, table, content);
    report.data_rows += table.rows.size();
  }
  if (title) workbook.attr("properties").set_attr("title", title);
  return report;
}

}  // namespace orvalle::sheet_tool
