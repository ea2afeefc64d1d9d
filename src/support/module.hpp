// The extension module itself.
//
//   ORVALLE_MODULE(mail_tool, m) {
//     m.doc("...");
//     m.set_attr("SMTP_PRESETS", presets());
//     m.def("_load_config", &load_config);
//   }
//
// The body runs like a Python module's: `__name__` and `__file__` are set, and an exception from
// it, SystemExit included, reaches the importer unchanged.
#pragma once

#include "support/function.hpp"
#include "support/value.hpp"

namespace orvalle {

class Module : public Value {
 public:
  explicit Module(Value module) : Value(std::move(module)) {}

  void doc(const char* text) const { set_attr("__doc__", text); }
  void doc(const char* name, const char* text) const { attr(name).set_attr("__doc__", text); }

  template <class Function, class... Parameters>
  void def(const char* name, Function function, Parameters... parameters) const {
    set_attr(name, make_function(name, std::move(function), std::move(parameters)...));
  }
};

// The module that this shared object defines. Its attributes are the place for state that outlives
// a call: a `static` Value must not be used, as its initialisation can deadlock with the GIL. A
// module made again of it, once the first has left sys.modules, shares the first one's namespace,
// and this stays the first; it is imported in the main interpreter only.
Value this_module();

namespace detail {
PyObject* define_module(const char* name, void (*body)(const Module&));
}

}  // namespace orvalle

#define ORVALLE_MODULE(name, module)                                    \
  static void define_##name(const ::orvalle::Module&);                  \
  extern "C" [[gnu::visibility("default")]] PyObject* PyInit_##name() { \
    return ::orvalle::detail::define_module(#name, define_##name);      \
  }                                                                     \
  static void define_##name(const ::orvalle::Module& module)
