#include "support/scope.hpp"

#include "support/cpython.hpp"
#include "support/threads.hpp"

namespace orvalle {
namespace {

std::function<void()> acquire(const Value& lock) {
  lock.call("acquire");
  return [lock] { lock.call("release"); };
}

}  // namespace

void run_cleanup(const std::function<void()>& cleanup) noexcept {
  park_if_abandoned();
  try {
    cleanup();
  } catch (...) {
    cpython::set_pending();
    PyErr_WriteUnraisable(nullptr);
  }
}

Locked::Locked(const Value& lock) : Finally(acquire(lock)) {}

Value detail::leave(const Value& manager, const char* method, const Value& exception) {
  if (exception.is_none()) return manager.call(method, None, None, None);
  return manager.call(method, exception.type(), exception, exception.attr("__traceback__"));
}

}  // namespace orvalle
