// What a secret and a scope may be called.
#pragma once

#include "support/text.hpp"

namespace orvalle::vault_store {

inline constexpr const char* kGlobalScope = "_global";

// Letters and digits of any script, "_" and "-"; at least one.
bool is_secret_name(const Value& name);

// Raises ValueError, calling the segment `name`, if it could lead out of its parent directory.
void check_path_segment(const Value& segment, const Value& name);

}  // namespace orvalle::vault_store
