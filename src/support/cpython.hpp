// The interpreter's raw API, and the two crossings between its error convention and C++'s.
// Private to src/support: no other target has Python's headers on its include path.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "support/errors.hpp"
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

// The heap type of `spec`, made on first use and kept for the life of the process.
PyTypeObject* type_of(PyType_Spec& spec, PyTypeObject*& cache);

template <class Function>
void* slot_pointer(Function* function) {
  return reinterpret_cast<void*>(function);
}

}  // namespace orvalle::cpython
