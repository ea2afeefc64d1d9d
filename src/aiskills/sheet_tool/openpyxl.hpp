// The parts of openpyxl that building and editing a workbook need. Rows and columns count from 1.
#pragma once

#include "support/containers.hpp"
#include "support/text.hpp"

namespace orvalle::sheet_tool {

// Asked at every call: the package can be installed while the host runs.
bool has_openpyxl();

inline constexpr const char* kInstallOpenpyxl = "openpyxl not installed: pip install openpyxl";

// `style("Font", "bold"_a = true)` makes an openpyxl.styles.Font.
template <class... Settings>
Value style(const char* kind, const Settings&... settings) {
  return import_from("openpyxl.styles", kind)(settings...);
}

inline constexpr const char* kHeaderTextColour = "FFFFFF";
inline constexpr const char* kHeaderFillColour = "1A365D";
inline constexpr const char* kFormulaFont = "Consolas";
inline constexpr const char* kFormulaColour = "006400";

// What is left None stays as the cell has it.
struct CellStyle {
  Value font;
  Value fill;
  Value alignment;
  Value border;
};

class Worksheet {
 public:
  explicit Worksheet(Value sheet) : sheet_(std::move(sheet)) {}

  Text title() const { return sheet_.attr("title").as<Text>(); }
  std::int64_t last_row() const { return sheet_.attr("max_row").to_int(); }
  std::int64_t last_column() const { return sheet_.attr("max_column").to_int(); }

  // None empties the cell. A reference such as "C2" must name exactly one cell.
  void write(std::int64_t row, std::int64_t column, const Value& value,
             const CellStyle& style = {}) const;
  void write(const Value& reference, const Value& value, const CellStyle& style = {}) const;
  void write_row(std::int64_t row, const List& values, const CellStyle& style = {}) const;

  void set_column_width(std::int64_t column, const Value& width) const;
  void freeze_panes(const Value& reference) const { sheet_.set_attr("freeze_panes", reference); }
  void add_filter(std::int64_t last_row, std::int64_t last_column) const;  // from A1

 private:
  Value sheet_;
};

}  // namespace orvalle::sheet_tool
