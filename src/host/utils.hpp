// The host's `core.utils`.
#pragma once

#include "support/text.hpp"

namespace orvalle::host {

Text generate_id();
Text generate_id(const Text& prefix);
Text timestamp();  // ISO 8601
Text truncate_str(const Value& text, std::int64_t limit);

}  // namespace orvalle::host
