// The marketplace's registry: its addresses, and the two ways to read from it.
#pragma once

#include "support/aiohttp.hpp"

namespace orvalle::market_client::registry {

Text address();  // the module's CLAWHUB_REGISTRY, as it is now
Text search_url();
Text skill_url(const Value& slug);
Text file_url(const Value& slug, const Text& path);

bool has_aiohttp();

// A GET in an aiohttp session, with any status.
Task<aiohttp::Response> get(Value session, Text url, int seconds);

// A GET that needs no package and blocks the calling thread. An error status throws.
Value read_json(const Text& url, int seconds);

}  // namespace orvalle::market_client::registry
