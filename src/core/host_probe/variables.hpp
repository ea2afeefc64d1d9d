// Environment variables as the detection sees them: white space around a value does not count.
#pragma once

#include "support/system.hpp"

namespace orvalle::host_probe {

inline Text variable(const char* name) { return environment(name).strip(); }
inline bool is_set(const char* name) { return !variable(name).empty(); }

}  // namespace orvalle::host_probe
