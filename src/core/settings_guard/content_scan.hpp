// The search of every text in a configuration for suspicious content. Keys are not searched.
#pragma once

#include "support/containers.hpp"
#include "support/text.hpp"

namespace orvalle::settings_guard {

void check_content(const Value& self, const Value& config, const List& errors);

// At most one finding for each text in `value`, which lies at `path`, in document order.
List scan_content(const Value& self, const Value& value, const Text& path);

}  // namespace orvalle::settings_guard
