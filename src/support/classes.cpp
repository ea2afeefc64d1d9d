#include "support/classes.hpp"

#include "support/errors.hpp"
#include "support/text.hpp"

namespace orvalle {

Class::Class(const Module& module, const char* name, const Value& base)
    : module_(module),
      name_(name),
      base_(base),
      body_{{"__module__", module.attr("__name__")}, {"__qualname__", name}} {}

Class& Class::attr(const char* name, const Value& value) {
  body_.set(name, value);
  return *this;
}

Class& Class::method_doc(const char* name, const char* text) {
  body_[name].set_attr("__doc__", text);
  return *this;
}

Class& Class::field(const char* name, const Value& type) {
  annotations_.set(name, type);
  return *this;
}

Class& Class::field(const char* name, const Value& type, const Value& fallback) {
  return field(name, type).attr(name, fallback);
}

Class& Class::field_factory(const char* name, const Value& type, const Value& factory) {
  return field(name, type, library("dataclasses").call("field", "default_factory"_a = factory));
}

Value Class::publish() {
  if (!annotations_.empty()) body_.set("__annotations__", annotations_);
  const auto fill = [body = body_](const Value& scope) {
    for (const auto& [name, value] : body.items()) scope.set(name, value);
  };
  const Value bases = base_.is_none() ? tuple_of() : tuple_of(base_);
  Value type =
      library("types").call("new_class", name_, bases, None, make_function(name_, fill, "scope"_a));
  if (!annotations_.empty()) type = library("dataclasses").call("dataclass", type);
  module_.set_attr(name_, type);
  return type;
}

std::string Class::qualify(const char* member) const { return std::string(name_) + '.' + member; }

Class& Class::decorate(const char* decorator, const char* name, const Value& function) {
  return attr(name, builtin(decorator)(function));
}

Value publish_string_enum(const Module& module, const char* name, const Map& members) {
  Value type = library("enum").call("StrEnum", name, members, "module"_a = module.attr("__name__"));
  module.set_attr(name, type);
  return type;
}

// The class is looked for among the instance's ancestors, not on the module, where the name may
// have been rebound by a reload.
Value super(const char* class_name, const Value& self) {
  const Value module_name = this_module().attr("__name__");
  for (const Value& type : self.type().attr("__mro__")) {
    if (type.attr("__name__") == class_name && type.attr("__module__") == module_name) {
      return builtin("super")(type, self);
    }
  }
  throw TypeError(format("expected {}, not {}", class_name, self.type_name()));
}

}  // namespace orvalle
