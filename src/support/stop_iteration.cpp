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

// Makes the unheld `stop` hold `value`. The collector stops tracking a tuple of atomic values, and
// so its arguments may have to be tracked again. What it held goes last, as letting go can run
// any code.
void refill(PyStopIterationObject* stop, Value value) noexcept {
  PyObject* const old_value = std::exchange(stop->value, Py_NewRef(value.ptr()));
  PyObject* const old_argument = PyTuple_GET_ITEM(stop->args, 0);
  PyTuple_SET_ITEM(stop->args, 0, std::move(value).release());
  if (PyObject_IS_GC(stop->value) && !PyObject_GC_IsTracked(stop->args)) {
    PyObject_GC_Track(stop->args);
  }
  Py_DECREF(old_argument);
  Py_DECREF(old_value);
}

// The exception being handled, which a StopIteration raised now has as its context, as CPython's
// has; null for none.
PyObject* handled_exception() noexcept {
  for (const _PyErr_StackItem* item = PyThreadState_Get()->exc_info; item;
       item = item->previous_item) {
    if (item->exc_value && item->exc_value != Py_None) return item->exc_value;
  }
  return nullptr;
}

}  // namespace

// As CPython raises it: with the exception being handled, if any, as its context.
void raise_stop_iteration(Value value) noexcept {
  if (PyObject* const stop = new_stop_iteration(std::move(value))) {
    PyErr_SetObject(PyExc_StopIteration, stop);
    Py_DECREF(stop);
  }
}

// Each is held twice before anything can run, so that no code that runs meanwhile reuses it. One
// raised while an exception is handled is made afresh, to have it as its context, and not kept.
void raise_kept_stop_iteration(Value value) noexcept {
  if (handled_exception()) [[unlikely]]
    return raise_stop_iteration(std::move(value));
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

// One that someone caught keeps a traceback, and is never made again: it goes as soon as its
// catcher lets go.
void release_stop_iteration() noexcept {
  if (!kept) return;
  if (PyStopIterationObject* const stop = unheld()) {
    if (stop->value != Py_None) refill(stop, None);
  } else {
    Py_CLEAR(kept);
  }
}

}  // namespace orvalle::detail
