// The request headers with which the skills pass for a desktop browser.
#pragma once

#include "support/containers.hpp"

namespace orvalle::web_lookup {

inline constexpr const char* kUserAgent =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/120.0.0.0 Safari/537.36";

// The maps that the module publishes.
Map browser_headers();  // `_HEADERS`
Map baidu_headers();    // `_BAIDU_HEADERS`
Map google_headers();   // `_GOOGLE_HEADERS`

// One of the published maps as it is now. It is shared: a request that needs a change takes a copy.
Value module_headers(const char* name = "_HEADERS");

Map with_header(const Value& headers, const char* name, const char* value);  // a copy

}  // namespace orvalle::web_lookup
