// What can be done with the plan. It lives in the skill's `_current_plan`, where the empty text
// means that there is none; each successful create, update and clear is noted in `_plan_history`.
#pragma once

#include "host/skill.hpp"

namespace orvalle::plan_tool {

host::SkillResult create_plan(const Value& self, const Value& plan);
host::SkillResult update_plan(const Value& self, const Value& task_index, const Value& completed);
host::SkillResult get_plan(const Value& self);
host::SkillResult clear_plan(const Value& self);

// The host's direct access, which is neither logged nor noted.
Text current_plan(const Value& self);
void set_plan(const Value& self, const Value& plan);

}  // namespace orvalle::plan_tool
