#include "host/executor.hpp"

#include "support/containers.hpp"

namespace orvalle::host {

Task<Value> execute_code(Value executor, Value language, Value code,
                         std::optional<std::int64_t> seconds) {
  const Map arguments{{"language", language}, {"code", code}};
  if (seconds) arguments.set("timeout", *seconds);
  co_return co_await executor.call("execute", spread(arguments));
}

}  // namespace orvalle::host
