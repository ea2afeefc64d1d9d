#include "support/module.hpp"

#include "support/cpython.hpp"

namespace orvalle {
namespace {

// Each shared object links its own copy of these. What they hold at exit is left to the process.
void (*module_body)(const Module&) = nullptr;
PyObject* current_module = nullptr;   // the first module made of this shared object
PyObject* first_namespace = nullptr;  // a copy of its namespace as its body left it

// A module made again of the same shared object, once the first has left sys.modules, answers
// with what the first one's body made, as CPython gives a module of a single phase: the state
// that this shared object keeps belongs to one module, and the objects of both find it there.
// What the import system gave the new module (its name, spec, loader and file) stays its own.
int share_first_namespace(PyObject* module) {
  PyObject* const into = PyModule_GetDict(module);
  PyObject *name, *value;
  for (Py_ssize_t at = 0; PyDict_Next(first_namespace, &at, &name, &value);) {
    if (!PyDict_SetDefault(into, name, value)) return -1;
  }
  PyObject* const doc = PyDict_GetItemString(first_namespace, "__doc__");
  return doc ? PyDict_SetItemString(into, "__doc__", doc) : 0;
}

// Its state is the process's, and its types are made once: a second interpreter must not share
// them, nor replace them for the first.
bool refuse_other_interpreters(PyObject* module) {
  if (PyInterpreterState_Get() == PyInterpreterState_Main()) return false;
  if (PyObject* const name = PyModule_GetNameObject(module)) {
    PyErr_Format(PyExc_ImportError, "module %U runs in the main interpreter only", name);
    Py_DECREF(name);
  }
  return true;
}

int execute(PyObject* module) {
  if (refuse_other_interpreters(module)) return -1;
  if (current_module && current_module != module) return share_first_namespace(module);
  Py_XSETREF(current_module, Py_NewRef(module));
  PyObject* const result = cpython::slot([&] {
    module_body(Module(Value::borrow(module)));
    return None;
  });
  if (!result) return -1;
  Py_DECREF(result);
  Py_XSETREF(first_namespace, PyDict_Copy(PyModule_GetDict(module)));
  return first_namespace ? 0 : -1;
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
