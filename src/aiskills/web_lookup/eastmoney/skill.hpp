// The `eastmoney-stock` skill: a quote or a financial report, by code or by keyword.
#pragma once

#include "host/skill.hpp"

namespace orvalle::web_lookup::eastmoney {

host::SkillInfo skill_info();

Task<host::SkillResult> execute(Value self, Value code, Value keyword, Value market,
                                Value report_type, Map ignored);

}  // namespace orvalle::web_lookup::eastmoney
