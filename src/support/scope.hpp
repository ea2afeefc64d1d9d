// Python's `finally` and `with`.
#pragma once

#include <functional>

#include "support/errors.hpp"
#include "support/value.hpp"

namespace orvalle {

// Runs clean-up code where nothing may be thrown; a failure goes to sys.unraisablehook.
void run_cleanup(const std::function<void()>& cleanup) noexcept;

// `const Finally unlock([&] { ... });` runs the action on every way out of the scope.
class [[nodiscard]] Finally {
 public:
  explicit Finally(std::function<void()> action) : action_(std::move(action)) {}
  ~Finally() { run_cleanup(action_); }
  Finally(const Finally&) = delete;
  Finally& operator=(const Finally&) = delete;

 private:
  std::function<void()> action_;
};

// Holds a threading.Lock for a scope. Unlike a C++ mutex, it gives up the GIL while it waits.
class [[nodiscard]] Locked : Finally {
 public:
  explicit Locked(const Value& lock);
};

namespace detail {

// Calls `__exit__` or `__aexit__` for a block that ended with `exception`, or with None.
Value leave(const Value& manager, const char* method, const Value& exception);

// What a block gives when its manager swallowed `exception`: an empty result where there is one.
template <class Result>
Result swallowed(const Value& exception) {
  if constexpr (std::is_void_v<Result> || std::default_initializable<Result>) {
    return Result();
  } else {
    raise(exception);
  }
}

}  // namespace detail

// `with manager as entered: return body(entered)`
template <std::invocable<Value> Body>
auto with(const Value& manager, Body body) -> std::invoke_result_t<Body, Value> {
  using Result = std::invoke_result_t<Body, Value>;
  Value entered = manager.call("__enter__");
  bool leaving = false;
  const auto leave = [&] {
    leaving = true;
    detail::leave(manager, "__exit__", None);
  };
  try {
    if constexpr (std::is_void_v<Result>) {
      body(std::move(entered));
      leave();
    } else {
      Result result = body(std::move(entered));
      leave();
      return result;
    }
  } catch (const BaseException& error) {
    if (leaving || !detail::leave(manager, "__exit__", error.value())) throw;
    return detail::swallowed<Result>(error.value());
  }
}

}  // namespace orvalle
