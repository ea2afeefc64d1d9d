// What a coroutine's throw() was given, and what it becomes on the way to the frame that raises it.
//
// throw(exception) and the deprecated throw(type[, value[, traceback]]) pass unchanged through a
// coroutine that awaits something, to that object's own throw(): a generator may carry on, and an
// iterator such as a Future's may refuse the arguments or make the exception in its own way. Only
// the frame where they end, the one that awaits nothing that takes a throw(), makes the exception,
// as the interpreter does: a class is called with the value, and what that call raises instead is
// what the frame gets.
#pragma once

#include <array>
#include <cstddef>
#include <optional>

#include "support/value.hpp"

namespace orvalle::detail {

class Thrown {
 public:
  // The arguments of a throw() call, one to three of them, which the caller has counted.
  Thrown(PyObject* const* arguments, std::size_t count) noexcept;
  // An exception made already, as close() throws GeneratorExit.
  explicit Thrown(Value exception) noexcept : arguments_{std::move(exception)}, count_(1) {}

  // Whether they close the awaited object and are then raised where the coroutine waits, as
  // GeneratorExit is.
  bool closes_delegate() const;

  // Throws the TypeError with which the frame that would make the exception refuses them, if it
  // does: a third argument that is no traceback, a separate value for an instance, or neither a
  // class nor an instance of BaseException. It calls nothing.
  void refuse_if_unfit() const;

  // The exception that a frame raises for them, or throws the refusal. Calls the class, if needed.
  Value exception() const;

  // What `delegate`'s own throw(), `method`, gives for them: the value that it yields, or it
  // throws.
  Value hand_to(const Value& delegate, const Value& method) const;

 private:
  const Value& kind() const { return arguments_[0]; }
  const Value& value() const { return arguments_[1]; }
  const Value& traceback() const { return arguments_[2]; }
  std::optional<Value> refusal() const;
  std::optional<Value> made_for(const Value& delegate) const;

  std::array<Value, 3> arguments_;
  std::size_t count_;
};

}  // namespace orvalle::detail
