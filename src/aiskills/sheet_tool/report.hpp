// A styled workbook, built from a description such as
//
//   {"Sales": {"headers": ["Item", "Price"], "rows": [["Pen", 2]], "col_widths": [20, 8],
//              "formulas": {"B3": "=SUM(B2:B2)"}, "freeze_panes": "A2", "auto_filter": true}}
//
// Each key names a worksheet, and everything inside it is optional. A key whose value is not an
// object makes no worksheet.
#pragma once

#include "support/containers.hpp"

namespace orvalle::sheet_tool {

struct Report {
  Value workbook;  // not yet saved
  std::size_t data_rows = 0;
};

Report build_report(const Map& description, const Value& title);

}  // namespace orvalle::sheet_tool
