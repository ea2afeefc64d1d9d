// How the arguments of a coroutine's throw() reach the frame that raises them.
#include "support/thrown.hpp"

#include <optional>

#include "support/cpython.hpp"
#include "support/text.hpp"

namespace orvalle::detail {
namespace {

Text type_name_of(const Value& object) { return Py_TYPE(object.ptr())->tp_name; }

// A generator or a coroutine of Python's own, which hands a throw() on to what it awaits.
bool is_generator_like(const Value& object) {
  return PyGen_CheckExact(object.ptr()) || PyCoro_CheckExact(object.ptr());
}

// What a generator or a coroutine of Python's own awaits, or None.
Value awaited_by(const Value& generator) {
  return generator.attr(PyCoro_CheckExact(generator.ptr()) ? "cr_await" : "gi_yieldfrom");
}

// The exception that `type` makes of `value`: no arguments for None, a tuple's items, or the value
// as the one argument. It must be an instance of BaseException.
Value created(const Value& type, const Value& value) {
  Value made = value.is_none()    ? type()
               : value.is_tuple() ? Value::own(PyObject_Call(type.ptr(), value.ptr(), nullptr))
                                  : type(value);
  if (!PyExceptionInstance_Check(made.ptr())) {
    throw TypeError(format("calling {!r} should have returned an instance of BaseException, not {}",
                           type, type_name_of(made)));
  }
  return made;
}

// Whether `value` stands for itself as an exception of class `type`: it is an instance of
// BaseException whose class `type` counts as its own subclass.
bool is_exception_of(const Value& value, const Value& type) {
  return PyExceptionInstance_Check(value.ptr()) &&
         cpython::check(PyObject_IsSubclass(value.type().ptr(), type.ptr()));
}

}  // namespace

Thrown::Thrown(PyObject* const* arguments, std::size_t count) noexcept : count_(count) {
  for (std::size_t i = 0; i < count; ++i) arguments_[i] = Value::borrow(arguments[i]);
}

bool Thrown::closes_delegate() const {
  return PyErr_GivenExceptionMatches(kind().ptr(), PyExc_GeneratorExit);
}

std::optional<Value> Thrown::refusal() const {
  if (!traceback().is_none() && !PyTraceBack_Check(traceback().ptr())) {
    return TypeError("throw() third argument must be a traceback object").value();
  }
  if (PyExceptionClass_Check(kind().ptr())) return std::nullopt;
  if (!PyExceptionInstance_Check(kind().ptr())) {
    return TypeError(format("exceptions must be classes or instances deriving from BaseException, "
                            "not {}",
                            type_name_of(kind())))
        .value();
  }
  if (!value().is_none())
    return TypeError("instance exception may not have a separate value").value();
  return std::nullopt;
}

void Thrown::refuse_if_unfit() const {
  if (std::optional<Value> refused = refusal()) raise(*refused);
}

// As the interpreter normalises and then raises a class, a value and a traceback. The class that
// stands is the value's own where the value stands for itself. A class that made an instance of
// another is called once more, with that instance, and what that raises is raised as it is. The
// traceback replaces the exception's, or clears it when none is given.
Value Thrown::exception() const {
  refuse_if_unfit();
  Value exception;
  Value type;
  Value traceback = this->traceback();
  if (!PyExceptionClass_Check(kind().ptr())) {  // an instance, with its own traceback by default
    exception = kind();
    type = exception.type();
    if (traceback.is_none()) traceback = exception.attr("__traceback__");
  } else {
    try {
      const bool stands = is_exception_of(value(), kind());
      exception = stands ? value() : created(kind(), value());
      type = stands ? value().type() : kind();
    } catch (
        const BaseException& failure) {  // raised instead, with its own traceback if it has one
      exception = failure.value();
      type = exception.type();
      if (Value own = exception.attr("__traceback__"); !own.is_none()) traceback = std::move(own);
    }
  }
  if (!exception.type().same_as(type)) {
    try {
      exception = created(type, exception);
    } catch (const BaseException& failure) {
      return failure.value();
    }
  }
  cpython::check(PyException_SetTraceback(exception.ptr(), traceback.ptr()));
  return exception;
}

Value Thrown::hand_to(const Value& delegate, const Value& method) const {
  if (count_ > 1 && is_generator_like(delegate)) {
    if (std::optional<Value> made = made_for(delegate)) return method(*made);
  }
  if (count_ == 1) return method(kind());
  if (count_ == 2) return method(kind(), value());
  return method(kind(), value(), traceback());
}

// Generators and coroutines of Python's own hand the deprecated form on unchanged, but each warns
// of it again when it is given it through its throw(). Where it would end as an exception that one
// of them makes, that exception is made here and handed on alone, the form that draws no warning.
// The arguments go as they are where an object's own throw() gets them at the bottom, or where a
// frame below `delegate` refuses them: that frame stays untouched, and the one above gets the
// refusal. One that `delegate` refuses is raised from here, which leaves `delegate` untouched too.
std::optional<Value> Thrown::made_for(const Value& delegate) const {
  Value bottom = delegate;
  for (Value below = awaited_by(bottom); !below.is_none(); below = awaited_by(bottom)) {
    if (!is_generator_like(below)) {
      if (below.has_attr("throw")) return std::nullopt;
      break;
    }
    bottom = std::move(below);
  }
  if (!bottom.same_as(delegate) && refusal()) return std::nullopt;
  return exception();
}

}  // namespace orvalle::detail
