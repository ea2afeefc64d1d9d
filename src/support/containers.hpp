// Python's list, dict, tuple and set. Like every Value they are references: a copy is the same
// object, and `const` fixes which object is meant, not what it holds.
#pragma once

#include <initializer_list>

#include "support/value.hpp"

namespace orvalle {

class List : public Value {
 public:
  static constexpr const char* kTypeName = "list";
  static bool accepts(const Value& value) noexcept;

  List();
  List(std::initializer_list<Value> items);
  List(Unchecked, Value list) : Value(std::move(list)) {}
  static List from(const Value& iterable);  // list(iterable)

  bool empty() const { return size() == 0; }
  void append(const Value& item) const;
  void extend(const Value& iterable) const;
};

class Map : public Value {
 public:
  static constexpr const char* kTypeName = "dict";
  static bool accepts(const Value& value) noexcept;
  // A dict itself, not of a subclass: its attributes are dict's methods and nothing else, as no
  // code can give the built-in type or its instances more.
  static bool is_plain(const Value& value) noexcept;

  Map();
  Map(std::initializer_list<Entry> entries);
  Map(Unchecked, Value map) : Value(std::move(map)) {}
  static Map from(const Value& mapping);  // dict(mapping): a shallow copy

  bool empty() const { return size() == 0; }
  std::optional<Value> find(const Value& key) const;  // tells an absent key from a None
  Value pop(const Value& key, const Value& fallback = None) const;
  void update(const Value& mapping) const;
};

Value tuple_from(const Value& iterable);
Value set_from(const Value& iterable);

template <class... Items>
Value tuple_of(const Items&... items) {
  return tuple_from(List{Value(items)...});
}

// A Python list of the items of any C++ range, such as a constexpr table of names.
template <class Range>
List list_of(const Range& items) {
  List list;
  for (const auto& item : items) list.append(item);
  return list;
}

}  // namespace orvalle
