// Task<T>: a C++20 coroutine that Python sees as one of its own.
//
// A Task can co_await another Task or any Python awaitable, and converts to a Value that asyncio
// can await, schedule, time out, cancel and close. It is lazy and has no thread: it advances only
// inside the `send` and `throw` calls of whoever drives it. Cancellation and close() arrive as
// exceptions at the suspended co_await, so destructors and handlers run as they would in Python.
//
// What a frame keeps across a suspension is seen by the collector, so that a cycle through it is
// freed: what each frame awaits, each parameter that the frame owns (each parameter type says
// what it holds, see visit.hpp, or it fails to compile), and every Value in the frame's memory,
// whatever declared it (frame_locals.hpp says what lies beyond that).
//
// Rules, most of them owed to GCC 12:
//  - Take parameters by value. A reference parameter is the caller's, and is not shown.
//  - Await a named object as `co_await std::move(x)`; a plain `co_await x` does not compile.
//  - Give each co_await a statement of its own: `co_await x;`, `T y = co_await x;` or
//    `co_return co_await x;`. Keep it out of conditions, `?:`, `&&` and `||`.
//  - Name braced lists, aggregates and lambdas that capture by value before the co_await statement;
//    as temporaries inside it they are rejected or destroyed twice.
//  - A coroutine lambda must not capture: hand async_with a function and its arguments.
//  - co_await cannot stand in a catch block: save the error and handle it after the block.
#pragma once

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <tuple>

#include "support/frame_locals.hpp"
#include "support/value.hpp"
#include "support/visit.hpp"

namespace orvalle {

template <class T = void>
class Task;

namespace detail {

class PromiseBase;
class RootTask;

// What the frames of one chain of Tasks share. A frame never resumes another: it names the next one
// here and suspends, so a long run of awaits that finish at once does not grow the stack. Every
// chain is a coroutine object's, which keeps the rest of it, what the chain waits for, itself.
class Chain {
 public:
  PromiseBase* next = nullptr;
  // The outermost frame has given its result: the coroutine no longer runs, while the frame's
  // locals go.
  bool returned = false;

 private:
  friend struct CoroutineChain;  // which holds each, first
  Chain() = default;
};

// A Python awaitable. A coroutine object made by this library that has not yet started gives up
// its Task, which then runs as a frame of this chain, as if it were awaited as a Task.
class PythonAwaiter {
 public:
  PythonAwaiter(PromiseBase& waiter, Value awaitable);
  PythonAwaiter(const PythonAwaiter&) = delete;
  PythonAwaiter& operator=(const PythonAwaiter&) = delete;
  ~PythonAwaiter();
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<>) noexcept;
  Value await_resume();

 private:
  PromiseBase& waiter_;
  std::unique_ptr<RootTask> native_;
};

template <class T>
class TaskAwaiter;

class PromiseBase {
 public:
  // A frame comes from the few that were freed last, when one of its size is among them: most
  // calls free a frame and soon make another of the same kind. Its marks (frame_locals.hpp) follow
  // it in the same block.
  static void* operator new(std::size_t size);
  static void operator delete(void* frame, std::size_t size) noexcept;

  // The promise of the coroutine whose frame is `frame`, laid out by operator new.
  explicit PromiseBase(std::coroutine_handle<> frame) noexcept
      : frame_(frame), locals_(frame.address(), this) {}
  PromiseBase(const PromiseBase&) = delete;
  PromiseBase& operator=(const PromiseBase&) = delete;

  void reach_into_frame_of(const void* referent) noexcept { locals_.reach_into_frame_of(referent); }
  // Once it starts: a frame that it reaches into is one that awaits it, or it is forgotten, as a
  // frame made in one chain and run in another could outlive it.
  void keep_reach_only_above() noexcept {
    if (!locals_.reached()) return;
    for (const PromiseBase* frame = parent; frame; frame = frame->parent) {
      if (&frame->locals_ == locals_.reached()) return;
    }
    locals_.reach_nowhere();
  }

  // Makes this frame the next of `chain`; `parent` follows when it ends.
  void start(Chain& chain, PromiseBase* parent) noexcept {
    this->chain = &chain;
    this->parent = parent;
    keep_reach_only_above();
    chain.next = this;
  }
  // The same for the frame of a Task that the frame of `waiter` awaits, which the collector then
  // walks into, and after which `waiter` goes on.
  void start_below(PromiseBase& waiter) noexcept {
    waiter.awaiting = this;
    start(*waiter.chain, &waiter);
  }
  void hold_unwound_in(Unwound* unwound) noexcept { locals_.hold_unwound_in(unwound); }

  // Runs the frame until it next suspends, with the Values made in it marked.
  void resume() {
    const RunningFrame running(locals_);
    frame_.resume();
  }
  // Ends the frame, this promise with it.
  void destroy_frame() noexcept { frame_.destroy(); }

  std::suspend_always initial_suspend() const noexcept { return {}; }
  std::suspend_always final_suspend() const noexcept {
    chain->next = parent;
    return {};
  }
  void unhandled_exception() noexcept;
  // The outermost frame's result ends its coroutine before the frame's locals go.
  void note_return() const noexcept {
    if (!parent) chain->returned = true;
  }
  // The same for a Value, which goes to the coroutine object, out of the frame, where it needs
  // no marks; and taking it there.
  void return_outermost(Value&& result) noexcept;
  Value take_outermost();

  // What is awaited lives in the chain alone, where the collector sees it: a named object is
  // awaited as `co_await std::move(x)`.
  PythonAwaiter await_transform(Value&& awaitable) { return {*this, std::move(awaitable)}; }
  template <class T>
  TaskAwaiter<T> await_transform(Task<T>&& task) {
    return {*this, std::move(task)};
  }
  template <class Named>
  void await_transform(Named& named) = delete;

  // Shows the collector what this frame and each frame that it awaits hold: their parameters, and
  // every Value in their memory.
  int traverse(const Visit& visit) const {
    for (const PromiseBase* frame = this; frame; frame = frame->awaiting) {
      if (frame->show_parameters) {
        if (const int answer = frame->show_parameters(*frame, visit)) return answer;
      }
      if (const int answer = frame->locals_.traverse(visit)) return answer;
    }
    return 0;
  }
  // Whether a parameter held, when the frame was made, an object that can be part of a cycle, so
  // that the collector must see the frame before it first waits.
  bool holds_objects() const noexcept { return holds_collectable; }

  Chain* chain = nullptr;
  PromiseBase* parent = nullptr;    // the frame that goes on when this one ends
  PromiseBase* awaiting = nullptr;  // the frame of the Task that this one awaits, while it does
  std::exception_ptr failure;

 protected:
  int (*show_parameters)(const PromiseBase&, const Visit&) = nullptr;  // null for none to show
  bool holds_collectable = false;

 private:
  std::coroutine_handle<> frame_;  // of this promise
  FrameLocals locals_;
};

template <class T>
class Promise : public PromiseBase {
 public:
  using PromiseBase::PromiseBase;
  void return_value(T&& result) {
    if constexpr (std::same_as<T, Value>) {
      if (!parent) return return_outermost(std::move(result));
    }
    result_.emplace(std::move(result));
    note_return();
  }
  void return_value(const T& result) { return_value(T(result)); }
  T take() {
    if constexpr (std::same_as<T, Value>) {
      if (!parent) return take_outermost();
    }
    if (failure) std::rethrow_exception(failure);
    return std::move(*result_);
  }

 private:
  std::optional<T> result_;
};

template <>
class Promise<void> : public PromiseBase {
 public:
  using PromiseBase::PromiseBase;
  void return_void() const noexcept { note_return(); }
  void take() const {
    if (failure) std::rethrow_exception(failure);
  }
};

// Whether a coroutine's parameter declared as `Parameter` is shown to the collector: one that the
// frame owns and that may hold a Python object.
template <class Parameter>
inline constexpr bool kShown = !std::is_reference_v<Parameter> && !kHoldsNoObject<Parameter>;

// Whether `value` is of a type that the collector follows: a number or a text is never part of a
// cycle.
bool is_collectable(const Value& value) noexcept;

template <class Held>
bool holds_objects_now(const Held& held) noexcept {
  if constexpr (is_a<Held, Task>) {
    return held.holds_objects();
  } else if constexpr (std::derived_from<Held, Value> && !Traversable<Held>) {
    return is_collectable(held);
  } else {
    return true;
  }
}

// The promise of a coroutine whose parameters are `Parameters`. It is made with the frame's copies
// of them (a reference parameter is the referent itself) and keeps their addresses for the
// collector. There is no default constructor: a parameter that cannot be taken fails to compile.
template <class T, class... Parameters>
class FramePromise final : public Promise<T> {
 public:
  explicit FramePromise(const std::remove_reference_t<Parameters>&... parameters) noexcept
      : Promise<T>(std::coroutine_handle<FramePromise>::from_promise(*this)),
        held_(&parameters...) {
    if constexpr ((kShown<Parameters> || ...)) {
      this->show_parameters = &show;
      this->holds_collectable = ((kShown<Parameters> && holds_objects_now(parameters)) || ...);
    }
    (reach_through<Parameters>(parameters), ...);
  }

  Task<T> get_return_object() noexcept { return Task<T>(*this); }

 private:
  static int show(const PromiseBase& frame, const Visit& visit) {
    const auto& held = static_cast<const FramePromise&>(frame).held_;
    return show_each(held, visit, std::index_sequence_for<Parameters...>());
  }

  template <std::size_t... I>
  static int show_each(const auto& held, const Visit& visit, std::index_sequence<I...>) {
    int answer = 0;
    static_cast<void>((((answer = show_one<Parameters>(*std::get<I>(held), visit)) == 0) && ...));
    return answer;
  }

  // A reference parameter, `this` of a member coroutine among them, may lead into the frame that
  // calls this one.
  template <class Parameter>
  void reach_through(const std::remove_reference_t<Parameter>& parameter) noexcept {
    if constexpr (std::is_lvalue_reference_v<Parameter>) this->reach_into_frame_of(&parameter);
  }

  template <class Parameter>
  static int show_one(const std::remove_reference_t<Parameter>& parameter, const Visit& visit) {
    if constexpr (kShown<Parameter>) {
      return visit(parameter);
    } else {
      return 0;
    }
  }

  std::tuple<const std::remove_reference_t<Parameters>*...> held_;
};

// The coroutine object that runs `task`, named after the function that made it: a str, or None
// for one that no function made. An interned name is held without a count.
Value make_coroutine(RootTask&& task, const Value& qualified_name = None);

}  // namespace detail

template <class T>
class [[nodiscard]] Task {
 public:
  using result_type = T;

  explicit Task(detail::Promise<T>& promise) noexcept : promise_(&promise) {}
  Task(Task&& other) noexcept : promise_(std::exchange(other.promise_, nullptr)) {}
  ~Task() {  // out of the collector's sight before its frame goes
    if (detail::Promise<T>* const promise = std::exchange(promise_, nullptr)) {
      promise->destroy_frame();
    }
  }

  // The Python coroutine object that runs this Task.
  Value to_python() &&;

  // Makes this Task the frame below that of `waiter`, which goes on when it ends.
  void start_below(detail::PromiseBase& waiter) noexcept { promise_->start_below(waiter); }
  T take_result() { return promise_->take(); }

  bool holds_objects() const noexcept { return promise_ && promise_->holds_objects(); }
  int traverse(const Visit& visit) const { return promise_ ? promise_->traverse(visit) : 0; }

 private:
  friend class detail::RootTask;

  detail::Promise<T>* promise_;  // in the frame that this Task owns
};

namespace detail {

template <class T>
class TaskAwaiter {
 public:
  TaskAwaiter(PromiseBase& waiter, Task<T> task) noexcept
      : waiter_(waiter), task_(std::move(task)) {}
  TaskAwaiter(const TaskAwaiter&) = delete;
  TaskAwaiter& operator=(const TaskAwaiter&) = delete;
  ~TaskAwaiter() { waiter_.awaiting = nullptr; }  // before the awaited frame goes
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<>) noexcept { task_.start_below(waiter_); }
  T await_resume() { return task_.take_result(); }

 private:
  PromiseBase& waiter_;
  Task<T> task_;
};

// The Task that a coroutine object runs, of any result, which it gives as a Value. Its frame is the
// coroutine's outermost, with nothing between them: the coroutine ends as that frame returns.
class RootTask {
 public:
  template <class T>
  explicit RootTask(Task<T>&& task) noexcept
      : promise_(std::exchange(task.promise_, nullptr)), take_(&take_as_value<T>) {}
  RootTask(RootTask&& other) noexcept
      : promise_(std::exchange(other.promise_, nullptr)), take_(other.take_) {}
  RootTask& operator=(RootTask&&) = delete;
  ~RootTask() {  // out of the collector's sight before its frame goes
    if (PromiseBase* const promise = std::exchange(promise_, nullptr)) promise->destroy_frame();
  }

  PromiseBase& promise() const noexcept { return *promise_; }
  Value take_result() { return take_(*promise_); }
  bool holds_objects() const noexcept { return promise_->holds_objects(); }
  int traverse(const Visit& visit) const { return promise_->traverse(visit); }

 private:
  template <class T>
  static Value take_as_value(PromiseBase& promise) {
    if constexpr (std::is_void_v<T>) {
      static_cast<Promise<T>&>(promise).take();
      return None;
    } else {
      return Value(static_cast<Promise<T>&>(promise).take());
    }
  }

  PromiseBase* promise_;  // in the frame that this owns
  Value (*take_)(PromiseBase&);
};

}  // namespace detail

template <class T>
Value Task<T>::to_python() && {
  return detail::make_coroutine(detail::RootTask(std::move(*this)));
}

}  // namespace orvalle

// Every coroutine that returns a Task gets a promise made for its parameters.
template <class T, class... Parameters>
struct std::coroutine_traits<orvalle::Task<T>, Parameters...> {
  using promise_type = orvalle::detail::FramePromise<T, Parameters...>;
};
