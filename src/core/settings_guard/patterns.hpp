// The eleven kinds of suspicious content: shell chaining and substitution, steps out of a
// directory, system files, and dynamic code.
//
// Each is defined by a regular expression and found by a hand-written matcher that gives the same
// match. The matchers share one pass over the text and take linear time, where `re` needs eleven
// passes and is quadratic on a text such as "$($($(...".
#pragma once

#include "support/containers.hpp"
#include "support/text.hpp"

namespace orvalle::settings_guard {

struct Span {
  std::size_t start;
  std::size_t stop;
};

// The compiled expressions, in order of precedence.
List suspicious_patterns();

// The leftmost match of the first pattern that matches anywhere in the text.
std::optional<Span> find_suspicious(const CodePoints& text);

}  // namespace orvalle::settings_guard
