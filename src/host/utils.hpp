// The host's `core.utils`.
#pragma once

#include "support/module.hpp"
#include "support/text.hpp"

namespace orvalle::host {

// `from core.utils import ...`: the functions below then call the module's attributes of these
// names.
void import_utilities(const Module& module, std::initializer_list<const char*> names);

Text generate_id();
Text timestamp();  // ISO 8601
Text truncate_str(const Value& text, std::int64_t limit);

}  // namespace orvalle::host
