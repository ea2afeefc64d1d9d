// Task<T>: a C++20 coroutine that Python sees as one of its own.
//
// A Task can co_await another Task or any Python awaitable, and converts to a Value that asyncio
// can await, schedule, time out, cancel and close. It is lazy and has no thread: it advances only
// inside the `send` and `throw` calls of whoever drives it. Cancellation and close() arrive as
// exceptions at the suspended co_await, so destructors and handlers run as they would in Python.
//
// Rules, most of them owed to GCC 12:
//  - Take parameters by value.
//  - Give each co_await a statement of its own: `co_await x;`, `T y = co_await x;` or
//    `co_return co_await x;`. Keep it out of conditions, `?:`, `&&` and `||`.
//  - Name braced lists, aggregates and lambdas that capture by value before the co_await statement;
//    as temporaries inside it they are rejected or destroyed twice.
//  - A coroutine lambda may capture only when it is handed straight to async_with, which keeps it.
//  - co_await cannot stand in a catch block: save the error and handle it after the block.
#pragma once

#include <coroutine>
#include <exception>
#include <memory>

#include "support/value.hpp"

namespace orvalle {

template <class T = void>
class Task;

namespace detail {

// What the frames of one chain of Tasks share. A frame never resumes another: it names the next one
// here and suspends, so a long run of awaits that finish at once does not grow the stack.
struct Chain {
  std::coroutine_handle<> next;
  Value awaited;  // the Python iterator that `next` waits for, or None
  Value result;   // how that wait ended
  Value error;
};

// A Python awaitable. A coroutine object made by this library that has not yet started gives up
// its Task, which then runs as a frame of this chain, as if it were awaited as a Task.
class PythonAwaiter {
 public:
  PythonAwaiter(Chain& chain, Value awaitable);
  PythonAwaiter(const PythonAwaiter&) = delete;
  PythonAwaiter& operator=(const PythonAwaiter&) = delete;
  ~PythonAwaiter();
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> waiter) noexcept;
  Value await_resume();

 private:
  Chain& chain_;
  std::unique_ptr<Task<Value>> native_;
};

template <class T>
class TaskAwaiter;

class PromiseBase {
 public:
  // A frame comes from the few that were freed last, when one of its size is among them: most
  // calls free a frame and soon make another of the same kind.
  static void* operator new(std::size_t size);
  static void operator delete(void* frame, std::size_t size) noexcept;

  std::suspend_always initial_suspend() const noexcept { return {}; }
  std::suspend_always final_suspend() const noexcept {
    chain->next = parent;
    return {};
  }
  void unhandled_exception() noexcept;

  PythonAwaiter await_transform(Value awaitable) { return {*chain, std::move(awaitable)}; }
  template <class T>
  TaskAwaiter<T> await_transform(Task<T>&& task) {
    return {*chain, std::move(task)};
  }

  Chain* chain = nullptr;
  std::coroutine_handle<> parent;
  std::exception_ptr failure;
};

template <class T>
class Promise : public PromiseBase {
 public:
  Promise() {}  // an aggregate would be initialised from the coroutine's arguments
  Task<T> get_return_object() noexcept { return Task<T>(*this); }
  void return_value(T result) { result_.emplace(std::move(result)); }
  T take() {
    if (failure) std::rethrow_exception(failure);
    return std::move(*result_);
  }

 private:
  std::optional<T> result_;
};

template <>
class Promise<void> : public PromiseBase {
 public:
  Promise() {}
  Task<void> get_return_object() noexcept;
  void return_void() const noexcept {}
  void take() const {
    if (failure) std::rethrow_exception(failure);
  }
};

Value make_coroutine(Task<Value> task);
void name_coroutine(const Value& coroutine, const Value& qualified_name);

}  // namespace detail

template <class T>
class [[nodiscard]] Task {
 public:
  using promise_type = detail::Promise<T>;
  using result_type = T;

  explicit Task(promise_type& promise) noexcept : frame_(Handle::from_promise(promise)) {}
  Task(Task&& other) noexcept : frame_(std::exchange(other.frame_, nullptr)) {}
  ~Task() {
    if (frame_) frame_.destroy();
  }

  // The Python coroutine object that runs this Task.
  Value to_python() &&;

  // Makes this Task the next frame of `chain`; `parent` follows when it ends.
  void start(detail::Chain& chain, std::coroutine_handle<> parent) noexcept {
    frame_.promise().chain = &chain;
    frame_.promise().parent = parent;
    chain.next = frame_;
  }
  T take_result() { return frame_.promise().take(); }

 private:
  using Handle = std::coroutine_handle<promise_type>;
  Handle frame_;
};

namespace detail {

inline Task<void> Promise<void>::get_return_object() noexcept { return Task<void>(*this); }

template <class T>
class TaskAwaiter {
 public:
  TaskAwaiter(Chain& chain, Task<T> task) noexcept : chain_(chain), task_(std::move(task)) {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> waiter) noexcept { task_.start(chain_, waiter); }
  T await_resume() { return task_.take_result(); }

 private:
  Chain& chain_;
  Task<T> task_;
};

template <class T>
Task<Value> as_value_task(Task<T> task) {
  if constexpr (std::is_void_v<T>) {
    co_await std::move(task);
    co_return None;
  } else {
    T result = co_await std::move(task);
    co_return Value(std::move(result));
  }
}

}  // namespace detail

template <class T>
Value Task<T>::to_python() && {
  if constexpr (std::same_as<T, Value>) {
    return detail::make_coroutine(std::move(*this));
  } else {
    return detail::make_coroutine(detail::as_value_task(std::move(*this)));
  }
}

}  // namespace orvalle
