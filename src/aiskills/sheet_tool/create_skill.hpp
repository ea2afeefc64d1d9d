// The `xlsx-create` skill: a model describes worksheets in JSON and gets the path of a workbook.
#pragma once

#include "host/skill.hpp"

namespace orvalle::sheet_tool {

host::SkillInfo create_skill_info();

// Of the extra keywords in `call` it reads `_agent_path` and, when `sheets` is empty, `raw_input`,
// `headers` and `rows`.
Task<host::SkillResult> execute_create(Value self, Value sheets, Value output_path, Value title,
                                       Map call);

}  // namespace orvalle::sheet_tool
