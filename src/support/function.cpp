#include "support/function.hpp"

#include <memory>

#include "support/cpython.hpp"
#include "support/module.hpp"
#include "support/signature.hpp"
#include "support/threads.hpp"

namespace orvalle::detail {
namespace {

using cpython::slot;
using cpython::slot_pointer;

struct Definition {
  Text qualified_name;
  Signature signature;
  Callable callable;
};

struct FunctionObject {
  PyObject_HEAD
  vectorcallfunc vectorcall;
  PyObject* attributes;
  Definition* definition;
};

FunctionObject& function_of(PyObject* self) { return *reinterpret_cast<FunctionObject*>(self); }

// A call's arguments, one borrowed reference for each parameter, bound by Python's rules. A call
// that gives each parameter in order, as most do, is bound as it stands; the values of any other
// are made here, on the stack for a function of a few.
class BoundArguments {
 public:
  BoundArguments(const Definition& function, std::span<PyObject* const> arguments, PyObject* names)
      : objects_(arguments.data()), count_(function.callable.arity) {
    if (!function.signature.takes_as_given(arguments.size(), names)) {
      bind(function.signature, arguments, names);
    }
  }
  ~BoundArguments() { std::destroy_n(few_, made_); }
  BoundArguments(const BoundArguments&) = delete;
  BoundArguments& operator=(const BoundArguments&) = delete;

  std::span<PyObject* const> objects() const noexcept { return {objects_, count_}; }

 private:
  static constexpr std::size_t kFew = 6;

  void bind(const Signature& signature, std::span<PyObject* const> arguments, PyObject* names) {
    Value* values = few_;
    PyObject** objects = few_objects_;
    if (count_ > kFew) {
      values = (many_ = std::make_unique<Value[]>(count_)).get();
      objects = (many_objects_ = std::make_unique<PyObject*[]>(count_)).get();
    } else {
      made_ = (std::uninitialized_value_construct_n(few_, count_), count_);
    }
    signature.bind(arguments, names ? Value::borrow(names) : None, {values, count_});
    for (std::size_t i = 0; i < count_; ++i) objects[i] = values[i].ptr();
    objects_ = objects;
  }

  PyObject* const* objects_;
  std::size_t count_;
  union {
    Value few_[kFew];  // made only for a call bound here
  };
  std::size_t made_ = 0;  // of few_
  PyObject* few_objects_[kFew];
  std::unique_ptr<Value[]> many_;
  std::unique_ptr<PyObject*[]> many_objects_;
};

// A level of the limit that sys.setrecursionlimit sets, held for a call as the frame of a def holds
// one: a path that goes through Python and back at each level of a value then takes as much of it
// as the same code in Python would, and no level of the count that guards CPython's own C code.
// The interpreter may go a few levels past the limit while it handles the error of the limit.
class FrameLevel {
 public:
  FrameLevel() : thread_(PyThreadState_Get()) {
    const int left = thread_->py_recursion_remaining--;
    if (left > 0 || (thread_->recursion_headroom && left > -kHeadroom)) return;
    ++thread_->py_recursion_remaining;
    throw RecursionError("maximum recursion depth exceeded");
  }
  ~FrameLevel() {
    park_if_abandoned();
    ++thread_->py_recursion_remaining;
  }
  FrameLevel(const FrameLevel&) = delete;
  FrameLevel& operator=(const FrameLevel&) = delete;

 private:
  static constexpr int kHeadroom = 50;  // as the interpreter allows
  PyThreadState* thread_;
};

// Out of line, so that with_stack<call> stays a jump to it and its body is inlined here.
[[gnu::noinline]] PyObject* call(PyObject* self, PyObject* const* arguments, std::size_t flags,
                                 PyObject* names) {
  return slot([&] {
    const Definition& function = *function_of(self).definition;
    const std::size_t count = PyVectorcall_NARGS(flags) + (names ? PyTuple_GET_SIZE(names) : 0);
    std::optional<FrameLevel> depth;
    if (function.callable.may_recurse) depth.emplace();
    BoundArguments bound(function, {arguments, count}, names);
    return function.callable(bound.objects(), function.qualified_name);
  });
}

PyObject* bind_to_instance(PyObject* self, PyObject* instance, PyObject*) {
  return instance && instance != Py_None ? PyMethod_New(self, instance) : Py_NewRef(self);
}

PyObject* get_signature(PyObject* self, void*) {
  return slot([&] { return function_of(self).definition->signature.to_python(); });
}

// Functions are copied and pickled by name.
PyObject* reduce(PyObject* self, PyObject*) {
  return Py_NewRef(function_of(self).definition->qualified_name.ptr());
}

PyObject* repr(PyObject* self) {
  return PyUnicode_FromFormat("<function %U>", function_of(self).definition->qualified_name.ptr());
}

int traverse(PyObject* self, visitproc visit, void* arg) {
  Py_VISIT(Py_TYPE(self));
  Py_VISIT(function_of(self).attributes);
  return 0;
}

void deallocate(PyObject* self) {
  PyObject_GC_UnTrack(self);
  PyObject_ClearWeakRefs(self);
  PyTypeObject* const type = Py_TYPE(self);
  Py_XDECREF(function_of(self).attributes);
  delete function_of(self).definition;
  type->tp_free(self);
  Py_DECREF(type);
}

PyTypeObject* function_type() {
  static PyMemberDef members[] = {
      {"__vectorcalloffset__", Py_T_PYSSIZET, offsetof(FunctionObject, vectorcall), Py_READONLY,
       nullptr},
      {"__dictoffset__", Py_T_PYSSIZET, offsetof(FunctionObject, attributes), Py_READONLY, nullptr},
      {},
  };
  static PyGetSetDef properties[] = {
      {"__signature__", get_signature, nullptr, nullptr, nullptr},
      {"__dict__", PyObject_GenericGetDict, nullptr, nullptr, nullptr},
      {},
  };
  static PyMethodDef methods[] = {{"__reduce__", reduce, METH_NOARGS, nullptr}, {}};
  static PyType_Slot slots[] = {
      {Py_tp_call, slot_pointer(PyVectorcall_Call)},
      {Py_tp_descr_get, slot_pointer(bind_to_instance)},
      {Py_tp_repr, slot_pointer(repr)},
      {Py_tp_traverse, slot_pointer(traverse)},
      {Py_tp_dealloc, slot_pointer(deallocate)},
      {Py_tp_members, members},
      {Py_tp_getset, properties},
      {Py_tp_methods, methods},
      {},
  };
  static PyType_Spec spec = {"orvalle.function", sizeof(FunctionObject), 0,
                             Py_TPFLAGS_DEFAULT | Py_TPFLAGS_HAVE_GC | Py_TPFLAGS_MANAGED_WEAKREF |
                                 Py_TPFLAGS_HAVE_VECTORCALL | Py_TPFLAGS_METHOD_DESCRIPTOR |
                                 Py_TPFLAGS_IMMUTABLETYPE | Py_TPFLAGS_DISALLOW_INSTANTIATION,
                             slots};
  static PyTypeObject* type = nullptr;
  return cpython::type_of(spec, type);
}

// Interned, and so immortal: each coroutine that the function makes has it as its name, and takes
// no reference.
Text interned(std::string_view text) {
  PyObject* object = Text(text).release();
  PyUnicode_InternInPlace(&object);
  return Value::own(object).as<Text>();
}

}  // namespace

Value new_function(std::string_view qualified_name, Callable callable,
                   const std::vector<Parameter>& parameters) {
  const bool is_coroutine = callable.is_coroutine;
  const bool may_recurse = callable.may_recurse;
  auto definition = std::make_unique<Definition>(Definition{
      interned(qualified_name), Signature(qualified_name, parameters), std::move(callable)});
  if (definition->signature.size() != definition->callable.arity) {
    throw TypeError(format("{}() takes {} parameters in C++ but declares {}", qualified_name,
                           definition->callable.arity, definition->signature.size()));
  }

  Value function = Value::own(PyType_GenericAlloc(function_type(), 0));
  // A call that can run no code that calls back, as a coroutine function's, needs no stack.
  function_of(function.ptr()).vectorcall = may_recurse ? cpython::with_stack<call> : call;
  function_of(function.ptr()).definition = definition.release();
  function.set_attr("__name__", qualified_name.substr(qualified_name.rfind('.') + 1));
  function.set_attr("__qualname__", qualified_name);
  function.set_attr("__module__", this_module().attr("__name__", None));
  if (is_coroutine) library("inspect").call("markcoroutinefunction", function);
  return function;
}

namespace {

bool is_made_of(PyObject* function, Identity identity) {
  return Py_IS_TYPE(function, function_type()) &&
         function_of(function).definition->callable.identity == identity;
}

}  // namespace

bool is_method_of(const Value& object, const Value& name, Identity identity) {
  const Value found = object.attr(name);
  if (!PyMethod_Check(found.ptr()) || PyMethod_GET_SELF(found.ptr()) != object.ptr()) return false;
  return is_made_of(PyMethod_GET_FUNCTION(found.ptr()), identity);
}

bool is_function_of(const Value& object, const Value& name, Identity identity) {
  return is_made_of(object.attr(name).ptr(), identity);
}

}  // namespace orvalle::detail
