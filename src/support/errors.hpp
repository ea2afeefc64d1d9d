// Python's exceptions as C++ exceptions.
//
// A Python error arrives in C++ as the most specific of the types below, so a handler reads as it
// would in Python. In particular `catch (const Exception&)` lets CancelledError, GeneratorExit and
// KeyboardInterrupt through. A class without a C++ twin is told apart with `matches`. Never write
// `catch (...)` outside src/support: it would also stop a thread that the interpreter is ending.
#pragma once

#include "support/value.hpp"

namespace orvalle {

class BaseException {
 public:
  const Value& value() const noexcept { return exception_; }
  Value to_python() const { return exception_; }  // so that format("{}", error) gives its text
  Text text() const;
  bool matches(const Value& type) const;  // a class or a tuple of classes

 protected:
  BaseException() = default;
  void create(const char* builtin_name, const Value& message, const BaseException* cause);

  Value exception_;
};

class CancelledError : public BaseException {
 protected:
  CancelledError() = default;
};

class Exception : public BaseException {
 protected:
  Exception() = default;
};

// `throw ValueError(message)` raises one; `throw ValueError(message, cause)` is `raise ... from`.
// The bases are virtual because one Python class can be both an OSError and a ValueError.
#define ORVALLE_BUILTIN_ERROR(Name, Base)                                                      \
  class Name : public virtual Base {                                                           \
   public:                                                                                     \
    explicit Name(const Value& message) { create(#Name, message, nullptr); }                   \
    Name(const Value& message, const BaseException& cause) { create(#Name, message, &cause); } \
    Name(const Name&) = default;                                                               \
    Name& operator=(const Name&) = default;                                                    \
                                                                                               \
   protected:                                                                                  \
    Name() = default;                                                                          \
  }

ORVALLE_BUILTIN_ERROR(AttributeError, Exception);
ORVALLE_BUILTIN_ERROR(ImportError, Exception);
ORVALLE_BUILTIN_ERROR(IndexError, Exception);
ORVALLE_BUILTIN_ERROR(KeyError, Exception);
ORVALLE_BUILTIN_ERROR(OSError, Exception);
ORVALLE_BUILTIN_ERROR(FileNotFoundError, OSError);
ORVALLE_BUILTIN_ERROR(TimeoutError, OSError);  // asyncio's too
ORVALLE_BUILTIN_ERROR(OverflowError, Exception);
ORVALLE_BUILTIN_ERROR(RuntimeError, Exception);
ORVALLE_BUILTIN_ERROR(RecursionError, RuntimeError);
ORVALLE_BUILTIN_ERROR(TypeError, Exception);
ORVALLE_BUILTIN_ERROR(ValueError, Exception);  // JSON and Unicode errors too

#undef ORVALLE_BUILTIN_ERROR

// Throws any Python exception instance.
[[noreturn]] void raise(const Value& exception);

// Runs `action` and ignores any Exception from it.
template <std::invocable Action>
void ignore_errors(Action action) {
  try {
    action();
  } catch (const Exception&) {
  }
}

// A C++ handler is invisible to Python. While a Handling lives, Python code sees `error` as it
// would inside an `except` block, in sys.exception() for one. It must not be held across a
// co_await.
class Handling {
 public:
  explicit Handling(const BaseException& error);
  ~Handling();
  Handling(const Handling&) = delete;
  Handling& operator=(const Handling&) = delete;

 private:
  Value outer_;
};

// A level of Python's recursion limit, held for a scope, so that cyclic or very deep input raises
// RecursionError. It counts levels, not bytes of stack: a walk over a caller's data is a Recursion
// (recursion.hpp), whose levels each hold one and take no native stack.
class RecursionGuard {
 public:
  RecursionGuard();
  ~RecursionGuard();
  RecursionGuard(const RecursionGuard&) = delete;
  RecursionGuard& operator=(const RecursionGuard&) = delete;
};

}  // namespace orvalle
