// What the model is told to try next after a failure.
#pragma once

#include "support/text.hpp"

namespace orvalle::web_lookup {

// `_build_error_suggestion`: the fixed text of a known kind of failure, which leaves out the
// detail; for any other kind, the detail.
Text build_error_suggestion(const Value& kind, const Value& detail);

// The same, through the module's attribute.
Text advice(const char* kind, const Text& detail = "");

}  // namespace orvalle::web_lookup
