// One route has many spellings: /api/shutdown?x=1, /api/%73hutdown and /api/x/../shutdown all stop
// the application. The guards therefore judge the route, never the model's text.
#pragma once

#include "support/text.hpp"

namespace orvalle::console_tool {

inline constexpr const char* kApiRoot = "/api/";

// The route that the server sees when `path` is appended to its address: without query and
// fragment, percent-decoded, with dot segments resolved and a trailing slash kept. Empty unless
// `path` begins with a slash, since anything else would become part of the host's name.
Text route_of(const Text& path);

}  // namespace orvalle::console_tool
