#include "aiskills/web_lookup/http/error_status.hpp"

#include "support/classes.hpp"

namespace orvalle::web_lookup {
namespace {

constexpr const char* kField = "last_error_status";

}  // namespace

Value make_status_holder(const Module& module) {
  const Value variable = library("contextvars").call("ContextVar", kField, "default"_a = 0);
  const auto read = [variable](const Value&) { return variable.call("get"); };
  const auto write = [variable](const Value&, const Value& status) {
    variable.call("set", status);
  };
  const Value field = builtin("property")(make_function(kField, read, "self"_a),
                                          make_function(kField, write, "self"_a, "status"_a));
  return Class(module, "_StatusHolder").attr(kField, field).publish()();
}

Value last_error_status() { return this_module().attr("_tls").attr(kField, 0); }

void set_last_error_status(const Value& status) {
  this_module().attr("_tls").set_attr(kField, status);
}

}  // namespace orvalle::web_lookup
