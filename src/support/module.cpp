#include "support/module.hpp"

#include "support/cpython.hpp"

namespace orvalle {
namespace {

// Each shared object links its own copy of these.
void (*module_body)(const Module&) = nullptr;
PyObject* current_module = nullptr;

int execute(PyObject* module) {
  Py_XSETREF(current_module, Py_NewRef(module));
  PyObject* const result = cpython::slot([&] {
    module_body(Module(Value::borrow(module)));
    return None;
  });
  return result ? 0 : -1;
}

}  // namespace

Value this_module() { return Value::borrow(current_module); }

PyObject* detail::define_module(const char* name, void (*body)(const Module&)) {
  static PyModuleDef_Slot slots[] = {
      {Py_mod_exec, cpython::slot_pointer(execute)},
      {Py_mod_multiple_interpreters, Py_MOD_MULTIPLE_INTERPRETERS_NOT_SUPPORTED},
      {},
  };
  static PyModuleDef definition = {
      PyModuleDef_HEAD_INIT, name, nullptr, 0, nullptr, slots, nullptr, nullptr, nullptr};
  module_body = body;
  return PyModuleDef_Init(&definition);
}

}  // namespace orvalle
