// How many characters a value prints as, found without printing it. A condition's arithmetic is
// bounded by what it would write out, and writing out a large list or a long number to measure it
// would cost what the bound is there to prevent, or fail where Python would not.
//
// A container is a level of a Recursion: a value nested too deep for Python's recursion limit is
// refused with RecursionError, and the depth takes no native stack: the least thread stack that
// counts 100 nested lists, 32 KiB (the least a thread may have) in the release and the sanitized
// build alike, counts 1,400 too. A level takes 560 bytes of heap in both. (Counted recursively, a
// level took 512 bytes of stack in the release build and 3,758 in the sanitized one.)
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/flow_runner/type_printing.hpp"
#include "support/containers.hpp"
#include "support/recursion.hpp"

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
  struct Layout;

  // Whether a container counts as itself, with its own printing and a place among the sizes
  // known, or only as its items printed in its base's way.
  enum class Counting { as_itself, as_items };

  class Call;
  std::optional<double> at_once(const Value& value, Form form) const;
  Recursion<double> measure(const Value& value, Form form, double limit) const;
  Recursion<double> of_container(Value value, Printing printing, Form form, double limit,
                                 Counting counting) const;
  std::optional<std::size_t> open_at(const Value& value, const Printing& printing) const;
  double of_cycle(const Value& value, const Printing& printing) const;
  Recursion<double> of_factory(const Value& value, const Printing& printing, Form form,
                               double limit) const;
  Layout layout_of(const Value& value, const Printing& printing, double limit) const;
  std::vector<Entry> dict_entries(const Value& value, const Printing& printing) const;
  void remember(const Value& value, Form form, double size) const;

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
