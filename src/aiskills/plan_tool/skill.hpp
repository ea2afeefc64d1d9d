// The `task-plan` skill: what the model is told about it, and the way from a call to its action.
#pragma once

#include "host/skill.hpp"

namespace orvalle::plan_tool {

host::SkillInfo skill_info();

void construct(const Value& self, const Map& options);

// Never suspends, so calls on the event loop cannot interleave. An error becomes a failed result.
Task<Value> execute(Value self, Value action, Value plan, Value task_index, Value completed,
                    Map ignored);

}  // namespace orvalle::plan_tool
