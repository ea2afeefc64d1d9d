// The changes that `xlsx-edit` can make to a worksheet.
#pragma once

#include "aiskills/sheet_tool/openpyxl.hpp"

namespace orvalle::sheet_tool {

struct Edit {
  const char* action;

  // Takes the call's parsed JSON and tells what it has done. Throws for data of the wrong shape.
  Text (*apply)(const Worksheet& sheet, const Value& data);
};

std::span<const Edit> edits();

}  // namespace orvalle::sheet_tool
