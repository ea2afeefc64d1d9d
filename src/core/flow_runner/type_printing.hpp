// How a type prints its values: with which built-in printing, and whether code of its own takes
// the place of it. A subclass of a built-in container, a namedtuple's class or a Counter prints its
// items the way its base does, so their size can be counted from the items, unless the class has
// replaced that printing.
#pragma once

#include <deque>
#include <memory>
#include <utility>
#include <vector>

#include "support/value.hpp"

namespace orvalle::flow_runner {

// The built-in printings that can be counted without printing.
enum class Shape {
  other,         // nothing known: the value has to print itself
  text,          // str
  bytes,         // bytes
  byte_array,    // Name(b'...')
  integer,       // int
  list,          // [a, b]
  tuple,         // (a, b), (a,)
  named_tuple,   // Name(x=a, y=b)
  dict,          // {k: v}
  default_dict,  // Name(factory, {k: v})
  ordered_dict,  // Name({k: v}), Name()
  counter,       // Name({k: v}), Name()
  set,           // {a, b} for a set, Name({a, b}) for the others, Name()
  deque,         // Name([a, b]), Name([a, b], maxlen=N)
};

struct Printing {
  Shape shape = Shape::other;  // the type's printing, or for a replaced one that of its base
  Value base;                  // the built-in class whose printing that is
  bool own_str = false;        // str() runs code of the type's own
  bool own_repr = false;       // so do repr() and ascii()
  Value format;                // a namedtuple's "(x=%r, y=%r)"
};

// The classes whose printing is known, and what tells a namedtuple's apart. They are the same for
// every measurement, and finding them takes longer than most conditions, so each module finds them
// once. None of them refers back to the module.
struct KnownClasses {
  KnownClasses();

  struct Base {
    Shape shape;
    Value type;
  };
  std::vector<Base> bases;  // the most derived first
  Value object_str, named_tuple_repr;
};

class TypePrintings {
 public:
  TypePrintings();

  // Looked up once per type until `forget`, since a container may hold many values of one class.
  // The reference lasts until then.
  const Printing& of(const Value& value) const;
  void forget() const { known_.clear(); }

 private:
  Printing classify(const Value& type) const;

  std::shared_ptr<const KnownClasses> classes_;
  mutable std::deque<std::pair<Value, Printing>> known_;  // stays where it is as it grows
};

}  // namespace orvalle::flow_runner
