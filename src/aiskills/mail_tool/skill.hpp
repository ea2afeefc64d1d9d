// The `email` skill: what the model is told about it, and the way from a call to its action.
#pragma once

#include "host/skill.hpp"

namespace orvalle::mail_tool {

host::SkillInfo skill_info();

Task<Value> execute(Value self, Value action, Map call);

// An action as a coroutine method. None of them waits for anything.
template <host::SkillResult (*action)(const Map&)>
Task<host::SkillResult> action_method(Value /*self*/, Map call) {
  co_return action(call);
}

}  // namespace orvalle::mail_tool
