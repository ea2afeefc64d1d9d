#include "support/recursion.hpp"

namespace orvalle::detail {

void Descent::run(std::coroutine_handle<> outermost) {
  for (;;) {
    const std::coroutine_handle<> innermost = levels_.empty() ? outermost : levels_.back().handle;
    innermost.resume();  // until it ends, or awaits a level that it has entered below it
    if (!innermost.done()) continue;
    if (levels_.empty()) return;
    levels_.pop_back();
  }
}

std::exception_ptr Descent::enter(std::coroutine_handle<> level) noexcept {
  try {
    levels_.emplace_back(level);
  } catch (...) {
    return std::current_exception();
  }
  return nullptr;
}

}  // namespace orvalle::detail
