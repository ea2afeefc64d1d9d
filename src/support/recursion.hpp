// Recursion<T>: a function that recurses over a caller's data with its levels on the heap.
//
// A level of such a walk is a coroutine that returns a Recursion<T> and goes a level down with
// `co_await` on another. Its frame is allocated on the heap, and the levels are resumed one at a
// time from the loop of `run()`, never from one another: however deep the data, the walk takes
// the native stack of one level and of what that level calls. The sanitizers' larger frames change
// only the heap that a level takes.
//
// Each level below the outermost holds a level of Python's recursion limit from when it begins
// until it ends, as a RecursionGuard does: a walk refuses data nested too deep with the
// RecursionError that CPython's own walks raise, at the same depth (about 1,500 levels in 3.12,
// less those the thread is already in), and so a cycle in the data ends in that error too. The
// outermost level is the call that runs the walk, which is counted already: so a walk that goes
// through Python at each level of the data, as a subclass's override that calls super() makes it
// go, takes of this count only the level that the interpreter's own entry takes.
//
// A function that returns a Recursion<T> may also give a result at once, for a leaf of the data:
// `return size;` from a function that is not a coroutine makes a ready Recursion, which takes no
// level and allocates nothing.
//
//   Recursion<double> total(Value node) {
//     double sum = 0;
//     for (const Value& child : node) {
//       const double part = co_await size_of(child);  // a ready Recursion, or another level
//       sum += part;
//     }
//     co_return sum;
//   }
//   const double size = size_of(tree).run();
//
// A Recursion is awaited only from another level of the same walk (anything else does not
// compile), on the thread that runs the walk; give each `co_await` a statement of its own.
#pragma once

#include <concepts>
#include <coroutine>
#include <deque>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

#include "support/errors.hpp"

namespace orvalle {
namespace detail {

// The levels of one walk that have begun and not ended, the innermost last.
class Descent {
 public:
  // Resumes the innermost level until the outermost one ends.
  void run(std::coroutine_handle<> outermost);

  // Begins a level below the innermost one, or gives the RecursionError that the limit raises.
  std::exception_ptr enter(std::coroutine_handle<> level) noexcept;

 private:
  struct Level {
    explicit Level(std::coroutine_handle<> level) : handle(level) {}
    std::coroutine_handle<> handle;
    RecursionGuard depth;
  };
  std::deque<Level> levels_;  // below the outermost; a deque never moves a Level
};

struct LevelPromise {
  std::suspend_always initial_suspend() noexcept { return {}; }
  std::suspend_always final_suspend() noexcept { return {}; }  // back to the loop of the walk
  void unhandled_exception() noexcept { error = std::current_exception(); }
  void rethrow_error() const {
    if (error) std::rethrow_exception(error);
  }

  Descent* descent = nullptr;
  std::exception_ptr error;
};

template <class T>
struct ResultPromise : LevelPromise {
  void return_value(T value) { result.emplace(std::move(value)); }
  T take() {
    rethrow_error();
    return std::move(*result);
  }
  std::optional<T> result;
};

template <>
struct ResultPromise<void> : LevelPromise {
  void return_void() noexcept {}
  void take() const { rethrow_error(); }
};

}  // namespace detail

template <class T = void>
class [[nodiscard]] Recursion {
 public:
  struct promise_type : detail::ResultPromise<T> {
    Recursion get_return_object() { return Recursion(Handle::from_promise(*this)); }
  };

  // A result given at once; implicit, so that a leaf can `return size;`.
  template <class Result>
    requires(!std::is_void_v<T> && std::convertible_to<Result, T>)
  Recursion(Result&& result) : ready_(std::forward<Result>(result)) {}
  Recursion()
    requires std::is_void_v<T>
  = default;

  Recursion(Recursion&& other) noexcept
      : handle_(std::exchange(other.handle_, {})), ready_(std::move(other.ready_)) {}
  Recursion& operator=(Recursion&&) = delete;
  ~Recursion() {
    if (handle_) handle_.destroy();
  }

  // Runs the walk whose outermost level this is, and gives its result.
  T run() && {
    if (!handle_) return take_ready();
    detail::Descent descent;
    handle_.promise().descent = &descent;
    descent.run(handle_);
    return handle_.promise().take();
  }

  bool await_ready() const noexcept { return !handle_; }

  template <std::derived_from<detail::LevelPromise> Outer>
  bool await_suspend(std::coroutine_handle<Outer> outer) noexcept {
    detail::Descent& descent = *outer.promise().descent;
    handle_.promise().descent = &descent;
    handle_.promise().error = descent.enter(handle_);
    return !handle_.promise().error;  // else the outer level goes on at once, to raise it
  }

  T await_resume() { return handle_ ? handle_.promise().take() : take_ready(); }

 private:
  using Handle = std::coroutine_handle<promise_type>;
  using Ready = std::conditional_t<std::is_void_v<T>, std::nullopt_t, std::optional<T>>;

  explicit Recursion(Handle handle) : handle_(handle), ready_(std::nullopt) {}

  T take_ready() {
    if constexpr (!std::is_void_v<T>) return std::move(*ready_);
  }

  Handle handle_;
  Ready ready_ = std::nullopt;
};

}  // namespace orvalle
