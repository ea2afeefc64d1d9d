// The names of chat platforms and of knowledge administrators: word characters and hyphens only.
#pragma once

#include "support/containers.hpp"

namespace orvalle::settings_guard {

Value agent_name_pattern();

// A section of the wrong shape is passed over.
void check_names(const Value& config, const List& errors);

}  // namespace orvalle::settings_guard
