// The numbered listing in which the model reads search results.
#pragma once

#include "support/text.hpp"

namespace orvalle::web_lookup {

// A line under a result's title. It is left out when the value is empty.
struct Detail {
  const char* key;
  const char* label;
  bool shows_zero = false;
};

// The heading, then each result's number, title and details, with an empty line between them.
Text listing(const Text& heading, const Value& results, std::span<const Detail> details);

}  // namespace orvalle::web_lookup
