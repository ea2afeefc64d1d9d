#include "support/asyncio.hpp"

#include "support/function.hpp"

namespace orvalle {
namespace asyncio {

Value running_loop() { return library("asyncio").call("get_running_loop"); }

Value sleep(const Value& seconds) { return library("asyncio").call("sleep", seconds); }

Value wait_for(const Value& awaitable, const Value& seconds) {
  return library("asyncio").call("wait_for", awaitable, "timeout"_a = seconds);
}

Value create_task(const Value& coroutine) {
  return library("asyncio").call("create_task", coroutine);
}

Value run_in_executor(std::function<Value()> work) {
  return running_loop().call("run_in_executor", None, make_function("work", std::move(work)));
}

}  // namespace asyncio

Task<std::optional<Value>> async_next(Value iterator) {
  try {
    Value item = co_await iterator.call("__anext__");
    co_return std::optional<Value>(std::in_place, std::move(item));
  } catch (const Exception& error) {
    if (!error.matches(builtin("StopAsyncIteration"))) throw;
  }
  co_return std::nullopt;
}

}  // namespace orvalle
