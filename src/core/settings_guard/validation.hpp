// The judgement of a proposed configuration.
//
// Each check appends one text to `errors` for each violation, and none keeps another from running.
// Only a configuration that is cyclic or absurdly deep raises, with RecursionError.
#pragma once

#include "support/containers.hpp"

namespace orvalle::settings_guard {

inline constexpr std::int64_t kMegabyte = 1024 * 1024;

// The pair (valid, errors).
Value validate(const Value& self, const Value& config);

// The configuration must be JSON of at most MAX_JSON_SIZE_BYTES.
void check_size(const Value& config, const List& errors);

// In JSON, unlike in Python, true and false are not integers.
inline bool is_integer(const Value& value) { return value.is_int() && !value.is_bool(); }

// A check that needs nothing of the guard, as a method of it.
template <void (*check)(const Value&, const List&)>
void as_method(const Value& /*self*/, const Value& subject, const List& errors) {
  check(subject, errors);
}

}  // namespace orvalle::settings_guard
