// The general search engines. None needs a key: each is read from its ordinary result page.
#pragma once

#include "aiskills/web_lookup/search/provider.hpp"
#include "support/text.hpp"

namespace orvalle::web_lookup::engines {

extern const Provider kDuckDuckGo;
extern const Provider kBing;
extern const Provider kGoogle;
extern const Provider kBaidu;

// `_extract_ddg_url`: the target of a DuckDuckGo redirect link; any other link as it is.
Text duckduckgo_target(const Value& link);

}  // namespace orvalle::web_lookup::engines
