#include "support/stop_iteration.hpp"

#include <utility>

#include "support/cpython.hpp"

namespace orvalle::detail {
namespace {

// StopIteration(value), as its constructor makes it but without a call that parses arguments. The
// value is its one argument.
PyObject* new_stop_iteration(Value value) {
  PyObject* const arguments = PyTuple_New(1);
  if (!arguments) return nullptr;
  PyTuple_SET_ITEM(arguments, 0, Py_NewRef(value.ptr()));
  PyTypeObject* const type = reinterpret_cast<PyTypeObject*>(PyExc_StopIteration);
  PyObject* const stop = type->tp_new(type, arguments, nullptr);
  Py_DECREF(arguments);
  if (stop) reinterpret_cast<PyStopIterationObject*>(stop)->value = std::move(value).release();
  return stop;
}

// The StopIteration raised last. Only the holder of the GIL touches it, and what it holds at exit
// is left to the process.
constinit PyObject* kept = nullptr;

// The kept one, if nothing but the cache holds it or its arguments, and it is as it was made.
PyStopIterationObject* unheld() noexcept {
  if (!kept || Py_REFCNT(kept) != 1) return nullptr;
  auto* const stop = reinterpret_cast<PyStopIterationObject*>(kept);
  if (stop->dict || stop->notes || stop->traceback || stop->context || stop->cause ||
      stop->suppress_context) {
    return nullptr;
  }
  PyObject* const arguments = stop->args;
  if (!arguments || !PyTuple_CheckExact(arguments) || PyTuple_GET_SIZE(arguments) != 1 ||
      Py_REFCNT(arguments) != 1) {
    return nullptr;
  }
  return stop;
}

// Makes the unheld `stop` hold `value`. What it held goes last, as letting go can run any code.
void refill(PyStopIterationObject* stop, Value value) noexcept {
  PyObject* const old_value = std::exchange(stop->value, Py_NewRef(value.ptr()));
  PyObject* const old_argument = PyTuple_GET_ITEM(stop->args, 0);
  PyTuple_SET_ITEM(stop->args, 0, std::move(value).release());
  Py_DECREF(old_argument);
  Py_DECREF(old_value);
}

}  // namespace

// Each is held twice before anything can run, so that no code that runs meanwhile reuses it.
void raise_stop_iteration(Value value) noexcept {
  if (PyStopIterationObject* const stop = unheld()) {
    PyObject* const raised = Py_NewRef(kept);
    refill(stop, std::move(value));
    PyErr_SetRaisedException(raised);
    return;
  }
  PyObject* const stop = new_stop_iteration(std::move(value));
  if (!stop) return;
  Py_XDECREF(std::exchange(kept, Py_NewRef(stop)));
  PyErr_SetRaisedException(stop);
}

void release_stop_iteration() noexcept {
  PyStopIterationObject* const stop = unheld();
  if (stop && stop->value != Py_None) refill(stop, None);
}

}  // namespace orvalle::detail
