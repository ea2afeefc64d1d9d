// Value: an owning reference to any Python object, with Python's rules and Python's errors.
//
// This header does not include <Python.h>, and nothing outside src/support can: the interpreter's
// raw API stays in this directory's sources. Every operation needs the GIL and reports a Python
// error by throwing one of the types in errors.hpp.
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "support/frame_locals.hpp"

struct _object;
using PyObject = _object;

namespace orvalle {

class Argument;
class Text;
class Value;
struct Entry;

template <class T>
concept Integer = std::integral<T> && !std::same_as<T, bool> && !std::same_as<T, char> &&
                  !std::same_as<T, char32_t>;

// A C++ type that gives its own Python form converts to Value implicitly.
template <class T>
concept HasPythonForm = requires(T&& object) { std::forward<T>(object).to_python(); };

class Value {
 public:
  class Iterator;

  constexpr Value() noexcept { made(); }  // None
  constexpr Value(std::nullopt_t) noexcept : Value() {}
  Value(const char* utf8);
  Value(std::string_view utf8);
  Value(const std::string& utf8) : Value(std::string_view(utf8)) {}
  template <std::same_as<bool> T>
  Value(T flag) : Value(from_bool(flag)) {}
  template <Integer T>
  Value(T number) : Value(std::is_signed_v<T> ? from_signed(number) : from_unsigned(number)) {}
  template <std::floating_point T>
  Value(T number) : Value(from_double(number)) {}
  template <class T>
  Value(const std::optional<T>& maybe) : Value(maybe.has_value() ? Value(*maybe) : Value()) {}
  template <class T>
  Value(const std::vector<T>& items);  // a new list
  template <HasPythonForm T>
  Value(T&& object) : Value(std::forward<T>(object).to_python()) {}

  // Out of line, as copies, moves and ends are everywhere: each reports where the Value lives
  // (frame_locals.hpp), and one call that does all of it takes less code than its work inline.
  Value(const Value& other) noexcept;
  Value(Value&& other) noexcept;
  // The new object is in place before the old one is let go, which may run any code.
  Value& operator=(const Value& other) & noexcept;
  Value& operator=(Value&& other) & noexcept;
  // Out of the collector's sight, and empty, before it lets go: what letting go runs may collect.
  ~Value();

  // What it is ------------------------------------------------------------------------------------

  bool is_none() const noexcept { return object_ == nullptr; }
  bool is_bool() const noexcept;
  bool is_int() const noexcept;  // true for a bool too, as in Python
  bool is_float() const noexcept;
  bool is_number() const noexcept { return is_int() || is_float(); }
  bool is_tuple() const noexcept;
  template <std::derived_from<Value> T>  // Text, Bytes, List or Map
  bool is() const noexcept {
    return T::accepts(*this);
  }
  bool is_instance(const Value& type) const;
  bool same_as(const Value& other) const noexcept { return object_ == other.object_; }
  std::uintptr_t id() const noexcept;  // Python's id(): which object this is, while it lives
  Value type() const;
  Text type_name() const;

  // Conversions -----------------------------------------------------------------------------------

  explicit operator bool() const;  // Python's truth
  Text str() const;
  Text repr() const;
  std::int64_t to_int() const;  // int(value); OverflowError beyond 64 bits
  double to_float() const;      // float(value)
  std::size_t hash() const;

  // The same value as a T, or TypeError; nothing is parsed. T is Value or a class derived from it,
  // bool (by truth), an integer type (saturating, like a slice bound), double, or an optional or a
  // vector of these.
  template <class T>
  T as() const&;
  template <class T>
  T as() &&;  // the same, but a Value or a class derived from it takes over this reference

  Value or_else(const Value& fallback) const { return *this ? *this : fallback; }

  // Attributes and calls --------------------------------------------------------------------------

  Value attr(const Value& name) const;
  Value attr(const Value& name, const Value& fallback) const;
  std::optional<Value> find_attr(const Value& name) const;  // one look-up, for one that may lack it
  bool has_attr(const Value& name) const;
  void set_attr(const Value& name, const Value& value) const;

  // Arguments are anything that converts to Value, `"name"_a = value`, or `spread(map)`.
  template <class... Args>
  Value operator()(Args&&... args) const;
  template <class... Args>
  Value call(const Value& method, Args&&... args) const;

  // As a container --------------------------------------------------------------------------------

  std::size_t size() const;
  bool contains(const Value& item) const;
  Value operator[](const Value& key) const;
  Value get(const Value& key, const Value& fallback = {}) const;
  void set(const Value& key, const Value& value) const;
  void erase(const Value& key) const;
  Value slice(std::optional<std::int64_t> start, std::optional<std::int64_t> stop = {}) const;
  // A snapshot, so the map may change during the walk. Each item of a mapping's items() is
  // unpacked as `for key, value in mapping.items()` unpacks it.
  std::vector<Entry> items() const;
  Iterator begin() const;
  std::default_sentinel_t end() const noexcept { return {}; }

  // Python's operators ----------------------------------------------------------------------------

  friend bool operator==(const Value& a, const Value& b) { return a.compare(b, Order::equal); }
  friend bool operator<(const Value& a, const Value& b) { return a.compare(b, Order::less); }
  friend bool operator<=(const Value& a, const Value& b) { return a.compare(b, Order::at_most); }
  friend bool operator>(const Value& a, const Value& b) { return a.compare(b, Order::greater); }
  friend bool operator>=(const Value& a, const Value& b) { return a.compare(b, Order::at_least); }
  friend Value operator+(const Value& a, const Value& b) { return a.plus(b); }
  friend Value operator-(const Value& a, const Value& b) { return a.minus(b); }
  friend Value operator*(const Value& a, const Value& b) { return a.times(b); }
  friend Value operator/(const Value& a, const Value& b) { return a.divided_by(b); }

  // For src/support only --------------------------------------------------------------------------

  static Value own(PyObject* result);  // adopts a new reference; null throws the pending error
  static Value borrow(PyObject* object) noexcept;
  PyObject* ptr() const noexcept;
  PyObject* object_or_null() const noexcept { return object_; }  // null for None
  PyObject* release() && noexcept {
    return object_ ? std::exchange(object_, nullptr) : none_object();
  }
  static void drop(PyObject* object) noexcept;  // lets go of a reference, as a Value would

 protected:
  // Lets a derived class adopt an object whose type is already known.
  struct Unchecked {};

 private:
  enum class Order { less = 0, at_most = 1, equal = 2, greater = 4, at_least = 5 };

  // Every other constructor ends here, so that a Value made in a coroutine's frame is seen by the
  // collector (frame_locals.hpp).
  constexpr void made() const noexcept {
    if (!std::is_constant_evaluated()) note_made();
  }
  void note_made() const noexcept;
  static Value from_bool(bool flag);
  static Value from_signed(long long number);
  static Value from_unsigned(unsigned long long number);
  static Value from_double(double number);
  static Value new_list(std::span<const Value> items);
  static PyObject* none_object() noexcept;  // Python's None, which this header does not declare

  std::int64_t as_index() const;
  double as_real() const;
  [[noreturn]] void reject(const char* expected) const;
  bool compare(const Value& other, Order order) const;
  Value plus(const Value& other) const;
  Value minus(const Value& other) const;
  Value times(const Value& other) const;
  Value divided_by(const Value& other) const;
  Value invoke(std::span<const Argument> arguments) const;
  Value invoke_method(const Value& name, std::span<const Argument> arguments) const;

  PyObject* object_ = nullptr;  // null stands for None, so no Value is ever invalid
};

inline constinit const Value None;

struct Entry {
  Entry(Value key, Value value) : key(std::move(key)), value(std::move(value)) {}
  Value key;
  Value value;
};

// `key, value = pair`, with Python's errors: any iterable of exactly two items.
Entry unpack_pair(const Value& pair);

class Value::Iterator {
 public:
  using value_type = Value;
  using difference_type = std::ptrdiff_t;

  explicit Iterator(const Value& iterable);
  const Value& operator*() const noexcept { return current_; }
  Iterator& operator++();
  void operator++(int) { ++*this; }
  bool operator==(std::default_sentinel_t) const noexcept { return source_.is_none(); }

 private:
  Value source_;
  Value current_;
};

// One argument of a call from C++ into Python.
class Argument {
 public:
  enum class Kind { positional, keyword, spread, spread_positional };

  template <class T>
    requires(!std::same_as<std::remove_cvref_t<T>, Argument>)
  Argument(T&& value) : value(std::forward<T>(value)) {}
  Argument(Kind kind, const char* name, Value value)
      : kind(kind), name(name), value(std::move(value)) {}

  Kind kind = Kind::positional;
  const char* name = nullptr;
  Value value;
};

// `"name"_a = value` is a keyword argument in a call, and a default in a declaration.
struct Keyword {
  Argument operator=(Value value) const {
    return {Argument::Kind::keyword, name, std::move(value)};
  }
  const char* name;
};

constexpr Keyword operator""_a(const char* name, std::size_t) { return {name}; }

// Python's `**keywords` in a call.
inline Argument spread(Value keywords) {
  return {Argument::Kind::spread, nullptr, std::move(keywords)};
}

// Python's `*items` in a call.
inline Argument spread_positional(Value items) {
  return {Argument::Kind::spread_positional, nullptr, std::move(items)};
}

// Python's `import name`: asks the import system at every call, so it sees a package that has been
// installed, removed or replaced since the last one.
Value import_module(const Value& name);

// Python's `from module import name`; ImportError when either is missing.
Value import_from(const Value& module, const Value& name);

// A module that is always there (the standard library's, or one the host must give). Faster than
// import_module once it is loaded.
Value library(const Value& name);

// One of Python's built-in names, such as "round" or "int".
Value builtin(const Value& name);

// For unordered containers keyed by Value or Text.
struct ValueHash {
  std::size_t operator()(const Value& value) const { return value.hash(); }
};

// Templates ---------------------------------------------------------------------------------------

namespace detail {
template <class T, template <class...> class Template>
inline constexpr bool is_a = false;
template <template <class...> class Template, class... Args>
inline constexpr bool is_a<Template<Args...>, Template> = true;
}  // namespace detail

template <class T>
Value::Value(const std::vector<T>& items)
    : Value(new_list(std::vector<Value>(items.begin(), items.end()))) {}

template <class T>
T Value::as() const& {
  if constexpr (std::same_as<T, Value>) {
    return *this;
  } else if constexpr (std::same_as<T, bool>) {
    return static_cast<bool>(*this);
  } else if constexpr (Integer<T>) {
    const std::int64_t number = as_index();
    if (std::in_range<T>(number)) return static_cast<T>(number);
    return number < 0 ? std::numeric_limits<T>::min() : std::numeric_limits<T>::max();
  } else if constexpr (std::floating_point<T>) {
    return as_real();
  } else if constexpr (detail::is_a<T, std::optional>) {
    return is_none() ? T() : T(std::in_place, as<typename T::value_type>());
  } else if constexpr (detail::is_a<T, std::vector>) {
    T items;
    for (const Value& item : *this) items.push_back(item.as<typename T::value_type>());
    return items;
  } else {
    if (!T::accepts(*this)) reject(T::kTypeName);
    return T(Unchecked{}, *this);
  }
}

template <class T>
T Value::as() && {
  if constexpr (std::same_as<T, Value>) {
    return std::move(*this);
  } else if constexpr (std::derived_from<T, Value>) {
    if (!T::accepts(*this)) reject(T::kTypeName);
    return T(Unchecked{}, std::move(*this));
  } else {
    return std::as_const(*this).template as<T>();
  }
}

template <class... Args>
Value Value::operator()(Args&&... args) const {
  const std::array<Argument, sizeof...(Args)> arguments{Argument(std::forward<Args>(args))...};
  return invoke(arguments);
}

template <class... Args>
Value Value::call(const Value& method, Args&&... args) const {
  const std::array<Argument, sizeof...(Args)> arguments{Argument(std::forward<Args>(args))...};
  return invoke_method(method, arguments);
}

}  // namespace orvalle
