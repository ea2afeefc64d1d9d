// The `admin-api` skill: what the model is told about it, and the way of a call through the guards
// to the server.
#pragma once

#include "host/skill.hpp"

namespace orvalle::console_tool {

host::SkillInfo skill_info();

void construct(const Value& self);

// A "method" or "path" that is not text raises TypeError.
Task<host::SkillResult> execute(Value self, Map arguments);

}  // namespace orvalle::console_tool
