// The interpreter's raw API, and the two crossings between its error convention and C++'s.
// Private to src/support: no other target has Python's headers on its include path.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "support/errors.hpp"
#include "support/stack.hpp"
#include "support/value.hpp"

namespace orvalle::cpython {

// Throws the interpreter's pending error.
[[noreturn]] void throw_pending();

// For the API functions that report failure with a negative number.
template <std::signed_integral Status>
Status check(Status status) {
  if (status < 0) throw_pending();
  return status;
}

// Makes the C++ exception being handled the interpreter's pending error.
void set_pending() noexcept;

// Runs the body of a C slot: no C++ exception may cross one.
template <class Body>
PyObject* slot(Body body) noexcept {
  try {
    return Value(body()).release();
  } catch (...) {
    set_pending();
    return nullptr;
  }
}

// The RecursionError of a thread that may have no more stack.
PyObject* set_short_stack() noexcept;

// `with_stack<entry>` is the C slot `entry`, which goes on on a segment of stack from the heap
// where the thread's stack is short (stack.hpp), or fails with RecursionError where the thread may
// have no more.
template <auto entry>
struct WithStack;

template <class... Arguments, PyObject* (*entry)(Arguments...)>
struct WithStack<entry> {
  static PyObject* call(Arguments... arguments) noexcept {
    if (stack_may_be_short()) [[unlikely]]
      return perhaps_elsewhere(arguments...);
    return entry(arguments...);
  }

 private:
  [[gnu::cold, gnu::noinline]] static PyObject* perhaps_elsewhere(Arguments... arguments) noexcept {
    if (!stack_is_short()) return entry(arguments...);
    const auto again = [&]() noexcept { return entry(arguments...); };
    const std::optional<PyObject*> result = run_on_new_stack(again);
    return result ? *result : set_short_stack();
  }
};

template <auto entry>
constexpr auto with_stack = &WithStack<entry>::call;

// The heap type of `spec`, made on first use and kept for the life of the process.
PyTypeObject* type_of(PyType_Spec& spec, PyTypeObject*& cache);

template <class Function>
void* slot_pointer(Function* function) {
  return reinterpret_cast<void*>(function);
}

}  // namespace orvalle::cpython
