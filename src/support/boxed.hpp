// Native state owned by a Python object. Boxed<T> is a C++ object in a Python one, so that an
// instance or a module can keep it in an attribute:
//
//   self.set_attr("_index", Boxed<Index>::make());
//   const auto index = self.attr("_index").as<Boxed<Index>>();  // keeps it alive while in use
//
// attached_to<T>(owner) keeps it in no attribute at all, where vars(), copies and pickles never
// see it:
//
//   if (const std::shared_ptr<Index> index = attached_to<Index>(self)) ...
//
// Values inside a T are invisible to the cycle collector, and a cycle through one is never freed.
// So a T keeps no object that could refer back to its owner between calls: only those that refer
// to nothing (an exact str), and what it borrows from a ChangeWatch.
#pragma once

#include <memory>
#include <typeinfo>

#include "support/value.hpp"

namespace orvalle {

namespace detail {
// Takes ownership of `object`, also when it fails.
Value box(void* object, const char* tag, void (*destroy)(void*));
void* unbox(const Value& value, const char* tag) noexcept;  // null for anything else
std::shared_ptr<void> attached(const Value& owner, const char* tag,
                               std::shared_ptr<void> (*make)());
}  // namespace detail

template <class T>
class Boxed : public Value {
 public:
  static constexpr const char* kTypeName = "native state";
  static bool accepts(const Value& value) noexcept { return detail::unbox(value, tag()); }

  template <class... Args>
  static Boxed make(Args&&... args) {
    const auto destroy = [](void* object) { delete static_cast<T*>(object); };
    return {Unchecked{}, detail::box(new T(std::forward<Args>(args)...), tag(), destroy)};
  }
  Boxed(Unchecked, Value box) : Value(std::move(box)) {}

  T* operator->() const noexcept { return static_cast<T*>(detail::unbox(*this, tag())); }
  T& operator*() const noexcept { return *operator->(); }

 private:
  static const char* tag() noexcept { return typeid(T).name(); }
};

// The T that belongs to `owner`, made on first use and destroyed once `owner` has ended and the
// last pointer to it has gone. Null for an owner that takes no weak reference. Hold the pointer for
// as long as the T is in use, across calls into Python included.
template <class T>
std::shared_ptr<T> attached_to(const Value& owner) {
  const auto make = []() -> std::shared_ptr<void> { return std::make_shared<T>(); };
  return std::static_pointer_cast<T>(detail::attached(owner, typeid(T).name(), make));
}

}  // namespace orvalle
