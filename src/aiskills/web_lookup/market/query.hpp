// The frame of a call to either market-data skill.
#pragma once

#include "host/skill.hpp"

namespace orvalle::web_lookup::market {

// Runs `query` once the HTTP client is at hand. Its exceptions, a wait that ran out included, are
// logged and become a failure in the name of `service`.
Task<host::SkillResult> run_query(const char* service, Task<host::SkillResult> query);

// "quote" when none is asked for.
Text normalised_report_type(const Value& report_type);

host::SkillResult found(const Value& subject, Value text, Value data);
host::SkillResult not_found(const Text& explanation);
host::SkillResult unsupported(const Text& report_type, const char* supported);

}  // namespace orvalle::web_lookup::market
