#include "support/errors.hpp"

#include "support/cpython.hpp"
#include "support/text.hpp"
#include "support/threads.hpp"

namespace orvalle {
namespace {

// An existing Python exception, catchable as each of `Kinds`.
template <class... Kinds>
struct Raised : Kinds... {
  explicit Raised(const Value& exception) { this->exception_ = exception; }
};

// Coroutines are still being closed after the exiting interpreter has dropped its table of modules,
// when PyImport_GetModuleDict would abort the process.
bool is_cancellation(const Value& exception) {
  PyObject* const modules = PySys_GetObject("modules");
  if (!modules || !PyDict_Check(modules)) return false;
  const Value module = Value::borrow(modules).get("asyncio.exceptions");
  return !module.is_none() && exception.is_instance(module.attr("CancelledError"));
}

}  // namespace

Text BaseException::text() const { return exception_.str(); }

bool BaseException::matches(const Value& type) const {
  return PyErr_GivenExceptionMatches(exception_.ptr(), type.ptr());
}

void BaseException::create(const char* builtin_name, const Value& message,
                           const BaseException* cause) {
  exception_ = builtin(builtin_name)(message);
  if (cause) exception_.set_attr("__cause__", cause->value());
}

void raise(const Value& exception) {
  if (!PyExceptionInstance_Check(exception.ptr())) {
    throw TypeError("exceptions must derive from BaseException");
  }
  const auto is = [&](PyObject* type) {
    return PyErr_GivenExceptionMatches(exception.ptr(), type);
  };
  if (!is(PyExc_Exception)) {
    if (is_cancellation(exception)) throw Raised<CancelledError>(exception);
    throw Raised<BaseException>(exception);
  }
  if (is(PyExc_OSError) && is(PyExc_ValueError)) throw Raised<OSError, ValueError>(exception);
  if (is(PyExc_FileNotFoundError)) throw Raised<FileNotFoundError>(exception);
  if (is(PyExc_TimeoutError)) throw Raised<TimeoutError>(exception);
  if (is(PyExc_OSError)) throw Raised<OSError>(exception);
  if (is(PyExc_ValueError)) throw Raised<ValueError>(exception);
  if (is(PyExc_TypeError)) throw Raised<TypeError>(exception);
  if (is(PyExc_KeyError)) throw Raised<KeyError>(exception);
  if (is(PyExc_IndexError)) throw Raised<IndexError>(exception);
  if (is(PyExc_AttributeError)) throw Raised<AttributeError>(exception);
  if (is(PyExc_ImportError)) throw Raised<ImportError>(exception);
  if (is(PyExc_OverflowError)) throw Raised<OverflowError>(exception);
  if (is(PyExc_RecursionError)) throw Raised<RecursionError>(exception);
  if (is(PyExc_RuntimeError)) throw Raised<RuntimeError>(exception);
  throw Raised<Exception>(exception);
}

Handling::Handling(const BaseException& error) {
  if (PyObject* outer = PyThreadState_Get()->exc_info->exc_value) outer_ = Value::borrow(outer);
  PyErr_SetHandledException(error.value().ptr());
}

Handling::~Handling() {
  park_if_abandoned();
  PyErr_SetHandledException(outer_.ptr());
}

RecursionGuard::RecursionGuard() {
  if (Py_EnterRecursiveCall("")) cpython::throw_pending();
}

RecursionGuard::~RecursionGuard() {
  park_if_abandoned();
  Py_LeaveRecursiveCall();
}

}  // namespace orvalle
