#include "support/cpython.hpp"

#include <new>
#include <stdexcept>

#include "support/threads.hpp"

namespace orvalle::cpython {

void throw_pending() {
  if (!PyErr_Occurred()) PyErr_SetString(PyExc_SystemError, "a call failed without an exception");
  raise(Value::own(PyErr_GetRaisedException()));
}

void set_pending() noexcept {
  try {
    throw;
  } catch (const BaseException& error) {
    PyErr_SetRaisedException(Value(error.value()).release());
  } catch (const std::bad_alloc&) {
    PyErr_NoMemory();
  } catch (const std::length_error&) {
    PyErr_NoMemory();
  } catch (const std::exception& error) {
    PyErr_SetString(PyExc_RuntimeError, error.what());
  } catch (...) {
    park_if_abandoned();
    PyErr_SetString(PyExc_SystemError, "unknown C++ exception");
  }
}

PyObject* set_short_stack() noexcept {
  try {
    detail::raise_short_stack();
  } catch (...) {
    set_pending();
  }
  return nullptr;
}

PyTypeObject* type_of(PyType_Spec& spec, PyTypeObject*& cache) {
  if (!cache) cache = reinterpret_cast<PyTypeObject*>(Value::own(PyType_FromSpec(&spec)).release());
  return cache;
}

}  // namespace orvalle::cpython
