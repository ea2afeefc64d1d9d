// Real Python classes, dataclasses and enumerations, declared in C++.
//
//   Class(m, "QQBot", base)
//       .attr("platform_name", "qq")
//       .def("__init__", &construct, "**kwargs"_a)
//       .def("stop", &stop)
//       .publish();
//
// The class is made by its base's metaclass once the body is complete, exactly as a class statement
// would make it, so it can be subclassed and its instances carry ordinary attributes.
#pragma once

#include "support/containers.hpp"
#include "support/function.hpp"
#include "support/module.hpp"

namespace orvalle {

class Class {
 public:
  Class(const Module& module, const char* name, const Value& base = None);

  [[nodiscard]] Class& doc(const char* text) { return attr("__doc__", text); }
  [[nodiscard]] Class& attr(const char* name, const Value& value);

  // The function's first parameter receives the instance; `parameters` declares the others.
  template <class Function, class... Parameters>
  [[nodiscard]] Class& def(const char* name, Function function, Parameters... parameters) {
    return attr(name, make_function(qualify(name), function, "self"_a, parameters...));
  }

  template <class Function, class... Parameters>
  [[nodiscard]] Class& def_static(const char* name, Function function, Parameters... parameters) {
    return decorate("staticmethod", name, make_function(qualify(name), function, parameters...));
  }

  template <class Function, class... Parameters>
  [[nodiscard]] Class& def_class(const char* name, Function function, Parameters... parameters) {
    return decorate("classmethod", name,
                    make_function(qualify(name), function, "cls"_a, parameters...));
  }

  template <class Function>
  [[nodiscard]] Class& property(const char* name, Function getter) {
    return decorate("property", name, make_function(qualify(name), getter, "self"_a));
  }

  // The documentation text of a method that `def` has declared.
  [[nodiscard]] Class& method_doc(const char* name, const char* text);

  // Any field makes the class a dataclass. `type` is its annotation, such as builtin("str").
  [[nodiscard]] Class& field(const char* name, const Value& type);
  [[nodiscard]] Class& field(const char* name, const Value& type, const Value& fallback);
  [[nodiscard]] Class& field_factory(const char* name, const Value& type, const Value& factory);

  // Makes the class, sets it on the module and returns it.
  Value publish();

 private:
  std::string qualify(const char* member) const;
  Class& decorate(const char* decorator, const char* name, const Value& function);

  Module module_;
  const char* name_;
  Value base_;
  Map body_;
  Map annotations_;
};

// Publishes an enum.StrEnum with the given member names and values.
Value publish_string_enum(const Module& module, const char* name, const Map& members);

// Python's `super()` inside a method of this module's class `class_name`.
Value super(const char* class_name, const Value& self);

}  // namespace orvalle
