// The `web-search` skill: the hits of the first engine that finds any, or of several merged.
#pragma once

#include "aiskills/web_lookup/search/fallback.hpp"

namespace orvalle::web_lookup::web_search {

extern const SearchKind kKind;

host::SkillInfo skill_info();
Map engine_methods();  // `ENGINE_METHOD_MAP`, in the default order

Task<host::SkillResult> execute(Value self, Value query, Value num, Value engine, Map ignored);

Map search_config(const Value& self);

// Keeps the first hit of each address, and every hit without one.
List deduplicate(const Value& hits);

Text format_results(const Value& query, const Value& hits, const Value& engine);

}  // namespace orvalle::web_lookup::web_search
