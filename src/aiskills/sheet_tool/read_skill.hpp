// The `xlsx-read` skill: one sheet of a workbook, or a CSV file, as lines of tab-separated cells.
#pragma once

#include "host/skill.hpp"

namespace orvalle::sheet_tool {

inline constexpr std::int64_t kDefaultMaxRows = 200;
inline constexpr std::int64_t kDefaultMaxChars = 50000;

host::SkillInfo read_skill_info();

// A `sheet` that names none of the workbook's reads the first; the result says which it was.
Task<host::SkillResult> execute_read(Value self, Value path, Value sheet, Value max_rows,
                                     Value max_chars, Map call);

}  // namespace orvalle::sheet_tool
