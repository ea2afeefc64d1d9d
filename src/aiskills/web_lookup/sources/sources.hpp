// The academic sources.
#pragma once

#include "aiskills/web_lookup/search/provider.hpp"

namespace orvalle::web_lookup::sources {

extern const Provider kGoogleScholar;    // its result page
extern const Provider kArxiv;            // an Atom feed
extern const Provider kSemanticScholar;  // a JSON API

inline constexpr Limits kApiLimits{.request_seconds = 20, .wait_seconds = 45};

}  // namespace orvalle::web_lookup::sources
