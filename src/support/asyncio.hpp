// The host's event loop, and Python's `async with` and `async for`, for Tasks.
#pragma once

#include <functional>

#include "support/scope.hpp"
#include "support/task.hpp"

namespace orvalle {
namespace asyncio {

Value running_loop();

// Each of these gives a Python awaitable. A Task may stand wherever an awaitable is asked for.
Value sleep(const Value& seconds);
Value wait_for(const Value& awaitable, const Value& seconds);  // TimeoutError when time is up
Value create_task(const Value& coroutine);  // the loop holds it weakly: keep the result

// Runs `work` in the loop's default thread pool. It goes on when the waiter gives up, so it must
// own all that it uses: capture by value.
Value run_in_executor(std::function<Value()> work);

}  // namespace asyncio

// `async with manager as entered: return await body(entered, args...)`, where `body` gives a Task.
template <class Body, class... Args>
auto async_with(Value manager, Body body, Args... args)
    -> std::invoke_result_t<Body&, Value, Args...> {
  using Result = typename std::invoke_result_t<Body&, Value, Args...>::result_type;
  Value entered = co_await manager.call("__aenter__");
  [[maybe_unused]] std::optional<std::conditional_t<std::is_void_v<Result>, bool, Result>> result;
  Value exception;
  try {
    auto block = body(std::move(entered), std::move(args)...);
    if constexpr (std::is_void_v<Result>) {
      co_await std::move(block);
    } else {
      Result finished = co_await std::move(block);
      result.emplace(std::move(finished));
    }
  } catch (const BaseException& error) {
    exception = error.value();
  }
  const Value swallow = co_await detail::leave(manager, "__aexit__", exception);
  if (!exception.is_none()) {
    if (!swallow) raise(exception);
    co_return detail::swallowed<Result>(exception);
  }
  if constexpr (!std::is_void_v<Result>) co_return std::move(*result);
}

// One turn of `async for`: the next item of `iterator` (made by builtin("aiter")), or nothing at
// its end.
Task<std::optional<Value>> async_next(Value iterator);

}  // namespace orvalle
