// How many characters a value prints as, found without printing it. A condition's arithmetic is
// bounded by what it would write out, and writing out a large list or a long number to measure it
// would cost what the bound is there to prevent, or fail where Python would not.
#pragma once

#include <vector>

#include "support/value.hpp"

namespace orvalle::flow_runner {

// The three text forms of a value: str(), repr() and ascii().
enum class Form { str, repr, ascii };

class PrintedSize {
 public:
  PrintedSize();

  // The length of `value` in `form`, counted for texts, bytes, integers, booleans, None and the
  // built-in containers of them: exactly, but for one digit too many that an integer from 2^63 on
  // may get. Other objects, floats and subclasses of int among them, are printed: what they print
  // is short, or theirs to say. Past `limit` it may stop counting and give any size above.
  double of(const Value& value, Form form, double limit) const;

 private:
  double of_container(const Value& value, const Value& type, Form form, double limit) const;
  double of_items(const Value& container, bool is_map, Form form, double limit) const;

  Value int_, list_, tuple_, dict_, set_, frozenset_;
  mutable std::vector<Value> open_;  // the containers being counted, for a cycle's "[...]"
};

// The digits of an integer without its sign: in base 2^`bits_per_digit`, or in decimal when that
// is 0 (then perhaps one too many from 2^63 on).
double digit_count(const Value& integer, int bits_per_digit = 0);

}  // namespace orvalle::flow_runner
