// The `xlsx-edit` skill: loads a workbook, makes one change and saves it in place.
#pragma once

#include "host/skill.hpp"

namespace orvalle::sheet_tool {

host::SkillInfo edit_skill_info();

// Every failure leaves the file as it was.
Task<host::SkillResult> execute_edit(Value self, Value path, Value action, Value sheet, Value data,
                                     Map call);

}  // namespace orvalle::sheet_tool
