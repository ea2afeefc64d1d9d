// The two skills that fetch whatever address the model names.
#pragma once

#include "aiskills/web_lookup/http/fetch.hpp"
#include "host/skill.hpp"

namespace orvalle::web_lookup {

inline constexpr Limits kReadLimits{.request_seconds = 30, .wait_seconds = 60};
inline constexpr int kReadTextLimit = 20'000;

// `web-read`: a page's title, its links, and its text or its markup.
namespace web_read {
host::SkillInfo skill_info();
Task<host::SkillResult> execute(Value self, Value url, bool extract_text, Map ignored);
}  // namespace web_read

// `url-read`: one raw request, typically to a JSON API.
namespace url_read {
host::SkillInfo skill_info();
Task<host::SkillResult> execute(Value self, Value url, Value method, Value headers, Value body,
                                Map ignored);
}  // namespace url_read

}  // namespace orvalle::web_lookup
