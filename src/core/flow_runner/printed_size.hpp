// How many characters a value prints as, found without printing it. A condition's arithmetic is
// bounded by what it would write out, and writing out a large list or a long number to measure it
// would cost what the bound is there to prevent, or fail where Python would not.
#pragma once

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/flow_runner/type_printing.hpp"
#include "support/containers.hpp"

namespace orvalle::flow_runner {

// The three text forms of a value: str(), repr() and ascii().
enum class Form { str, repr, ascii };

class PrintedSize {
 public:
  PrintedSize();

  // The length of `value` in `form`, counted from its parts for texts, bytes, bytearrays, integers,
  // booleans, None, the built-in containers, their subclasses, namedtuples, Counters and deques:
  // exactly, but for one digit too many that an integer from 2^63 on may get. Other objects, floats
  // among them, are printed: what they print is short, or theirs to say.
  //
  // A class that prints itself with code of its own is printed only when its values, printed as its
  // base prints them, come within `limit`; otherwise it counts as that size, which is then past the
  // limit. So no value is printed whose printing the built-in parts of it could make enormous.
  //
  // Past `limit` it may stop counting and give any size above. Each distinct object is counted once
  // in a call, so the time grows with the objects rather than with the length of the text.
  double of(const Value& value, Form form, double limit) const;

  // What a list, tuple or deque prints as when it is made into a plain list or tuple, whatever its
  // own printing says: the size of what repeating or joining it builds.
  double of_items(const Value& sequence, double limit) const;

 private:
  struct Known {
    Value value;  // kept alive, so that no other object takes its id during the call
    double size;
  };

  class Call;
  double measure(const Value& value, Form form, double limit) const;
  double measure_anew(const Value& value, Form form, double limit) const;
  double natively(const Value& value, const Printing& printing, Form form, double limit) const;
  double of_container(const Value& value, const Printing& printing, Form form, double limit) const;
  double of_cycle(const Value& value, const Printing& printing, Form form, double limit) const;
  double of_sequence(const Value& items, Form form, double limit, std::size_t* count) const;
  double of_entries(const std::vector<Entry>& entries, Form form, double limit) const;
  double of_factory(const Value& value, const Printing& printing, Form form, double limit) const;
  double of_dict(const Value& value, const Printing& printing, Form form, double limit) const;

  TypePrintings printings_;
  Value dict_, set_, int_, str_;
  mutable std::unordered_map<std::uint64_t, Known> known_;  // by id and form, for one call
  mutable std::vector<Value> open_;  // the containers being counted, for a cycle's "[...]"
  mutable std::size_t outermost_cycle_ = SIZE_MAX;  // the first of open_ a cycle led back to
  mutable int calls_ = 0;
};

// The digits of an integer without its sign: in base 2^`bits_per_digit`, or in decimal when that
// is 0 (then perhaps one too many from 2^63 on).
double digit_count(const Value& integer, int bits_per_digit = 0);

// repr() of bytes with these contents, b'...', as bytes or as a bytearray writes it.
double quoted_size(std::string_view bytes, bool of_array);

}  // namespace orvalle::flow_runner
