// The `academic-search` skill: the papers of the first source that finds any.
#pragma once

#include "aiskills/web_lookup/search/fallback.hpp"

namespace orvalle::web_lookup::academic_search {

extern const SearchKind kKind;

host::SkillInfo skill_info();
Map source_methods();  // `SOURCE_METHOD_MAP`, in the default order

Task<host::SkillResult> execute(Value self, Value query, Value num, Value source, Map ignored);

Map search_config(const Value& self);
Text format_results(const Value& query, const Value& papers, const Value& source);

}  // namespace orvalle::web_lookup::academic_search
