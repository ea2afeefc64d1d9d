// The `yahoo-finance` skill: a quote, with daily prices on request, or a financial statement.
#pragma once

#include "host/skill.hpp"

namespace orvalle::web_lookup::yahoo {

host::SkillInfo skill_info();

Task<host::SkillResult> execute(Value self, Value symbol, Value range, Value report_type,
                                Map ignored);

}  // namespace orvalle::web_lookup::yahoo
