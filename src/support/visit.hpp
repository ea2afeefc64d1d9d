// Visit: how the collector is shown the Python objects that a C++ value holds, for a tp_traverse
// that walks C++ state, such as the parameters of a coroutine's frames.
#pragma once

#include <concepts>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "support/value.hpp"

namespace orvalle {

class Visit;

// A type whose values hold no Python object, and which a coroutine's frame may therefore keep
// without showing it. A std::function is counted among them: what it captures is out of sight,
// so it must capture nothing that leads back to the coroutine.
template <class T>
inline constexpr bool kHoldsNoObject =
    std::is_arithmetic_v<T> || std::is_enum_v<T> || std::is_pointer_v<T> ||
    std::is_member_pointer_v<T> || std::is_null_pointer_v<T> || std::is_empty_v<T>;
template <class Char>
inline constexpr bool kHoldsNoObject<std::basic_string<Char>> = true;
template <class Char>
inline constexpr bool kHoldsNoObject<std::basic_string_view<Char>> = true;
template <class Signature>
inline constexpr bool kHoldsNoObject<std::function<Signature>> = true;

// A class that holds Python objects shows them to the collector with a member
//   int traverse(const Visit& visit) const { return visit(first_, second_); }
template <class T>
concept Traversable = requires(const T& held, const Visit& visit) {
  { held.traverse(visit) } -> std::same_as<int>;
};

// Shows the collector what a value holds, as tp_traverse does: a Value, what a Traversable class
// (a Value with members of its own among them) holds, the items of an optional or a vector. Any
// other type must hold no Python object, or the call does not compile. The first nonzero answer of
// the collector ends the visit and is returned.
class Visit {
 public:
  using Procedure = int (*)(PyObject*, void*);  // the collector's visitproc

  Visit(Procedure procedure, void* argument) noexcept
      : procedure_(procedure), argument_(argument) {}

  // For src/support only: shows an object that is not None.
  int object(PyObject* object) const { return procedure_(object, argument_); }

  template <class... Held>
  int operator()(const Held&... held) const {
    int answer = 0;
    static_cast<void>((((answer = show(held)) == 0) && ...));
    return answer;
  }

 private:
  int show_object(const Value& value) const;

  template <class Held>
  int show(const Held& held) const {
    if constexpr (Traversable<Held>) {
      return held.traverse(*this);
    } else if constexpr (std::derived_from<Held, Value>) {
      static_assert(sizeof(Held) == sizeof(Value),
                    "this Value holds more than its object: give it `int traverse(const Visit&) "
                    "const`");
      return show_object(held);
    } else if constexpr (detail::is_a<Held, std::optional>) {
      return held ? show(*held) : 0;
    } else if constexpr (detail::is_a<Held, std::vector>) {
      for (const auto& item : held) {
        if (const int answer = show(item)) return answer;
      }
      return 0;
    } else {
      static_assert(
          kHoldsNoObject<Held>,
          "this type may hold Python objects: give it `int traverse(const Visit&) const`");
      return 0;
    }
  }

  Procedure procedure_;
  void* argument_;
};

}  // namespace orvalle
