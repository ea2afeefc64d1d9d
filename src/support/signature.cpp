#include "support/signature.hpp"

#include <algorithm>

#include "support/containers.hpp"
#include "support/errors.hpp"

namespace orvalle::detail {

Signature::Signature(Text function_name, const std::vector<Parameter>& declared)
    : function_name_(std::move(function_name)) {
  Kind named = Kind::plain;
  for (const Parameter& parameter : declared) {
    const std::string_view name = parameter.name;
    if (name.starts_with("**")) {
      slots_.push_back({name.substr(2), Kind::keywords, {}});
    } else if (name.starts_with("*")) {
      if (name != "*") slots_.push_back({name.substr(1), Kind::rest, {}});
      named = Kind::keyword_only;
    } else {
      slots_.push_back({name, named, parameter.fallback});
    }
  }
  all_plain_ =
      std::ranges::all_of(slots_, [](const Slot& slot) { return slot.kind == Kind::plain; });
}

void Signature::bind_in_general(std::span<PyObject* const> arguments, const Value& keyword_names,
                                std::span<Value> values) const {
  const std::size_t keyword_count = keyword_names.is_none() ? 0 : keyword_names.size();
  Bound bound(slots_.size());
  if (!slots_.empty() && slots_.back().kind == Kind::keywords) bound.back().emplace(Map());

  bind_positional(arguments.first(arguments.size() - keyword_count), bound);
  const std::span<PyObject* const> keywords = arguments.last(keyword_count);
  for (std::size_t i = 0; i < keyword_count; ++i) {
    bind_keyword(keyword_names[i], Value::borrow(keywords[i]), bound);
  }

  for (std::size_t i = 0; i < slots_.size(); ++i) {
    if (!bound[i] && !slots_[i].fallback) reject_missing(bound);
    values[i] = bound[i] ? std::move(*bound[i]) : *slots_[i].fallback;
  }
}

void Signature::bind_positional(std::span<PyObject* const> arguments, Bound& bound) const {
  std::size_t slot = 0;
  for (; slot < slots_.size() && slots_[slot].kind == Kind::plain; ++slot) {
    if (slot < arguments.size()) bound[slot].emplace(Value::borrow(arguments[slot]));
  }
  if (slot < slots_.size() && slots_[slot].kind == Kind::rest) {
    const List rest;
    for (std::size_t i = slot; i < arguments.size(); ++i) rest.append(Value::borrow(arguments[i]));
    bound[slot].emplace(tuple_from(rest));
  } else if (arguments.size() > slot) {
    throw TypeError(format("{}() takes at most {} positional argument{} but {} were given",
                           function_name_, slot, slot == 1 ? "" : "s", arguments.size()));
  }
}

void Signature::bind_keyword(const Value& name, Value value, Bound& bound) const {
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    if (slots_[i].kind == Kind::keywords) return bound[i]->set(name, value);
    if (slots_[i].kind == Kind::rest || slots_[i].name != name) continue;
    if (bound[i]) {
      throw TypeError(format("{}() got multiple values for argument '{}'", function_name_, name));
    }
    bound[i].emplace(std::move(value));
    return;
  }
  throw TypeError(format("{}() got an unexpected keyword argument '{}'", function_name_, name));
}

void Signature::reject_missing(const Bound& bound) const {
  std::vector<Text> names;
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    if (!bound[i] && !slots_[i].fallback) names.push_back(slots_[i].name.repr());
  }
  throw TypeError(format("{}() missing {} required argument{}: {}", function_name_, names.size(),
                         names.size() == 1 ? "" : "s", join(", ", names)));
}

Value Signature::to_python() const {
  constexpr std::array kKindNames = {"POSITIONAL_OR_KEYWORD", "VAR_POSITIONAL", "KEYWORD_ONLY",
                                     "VAR_KEYWORD"};
  const Value inspect = library("inspect");
  const Value parameter = inspect.attr("Parameter");
  const List parameters;
  for (const Slot& slot : slots_) {
    parameters.append(parameter(slot.name, parameter.attr(kKindNames[std::size_t(slot.kind)]),
                                "default"_a = slot.fallback.value_or(parameter.attr("empty"))));
  }
  return inspect.call("Signature", parameters);
}

}  // namespace orvalle::detail
