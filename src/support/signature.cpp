#include "support/signature.hpp"

#include <algorithm>

#include "support/containers.hpp"
#include "support/errors.hpp"

namespace orvalle::detail {

Signature::Signature(Text function_name, const std::vector<Parameter>& declared)
    : function_name_(std::move(function_name)) {
  Kind named = Kind::plain;
  const auto refuse = [&](std::string_view name) {
    throw TypeError(format("{}() declares {} out of Python's order of parameters", function_name_,
                           Text(name).repr()));
  };
  for (const Parameter& parameter : declared) {
    const std::string_view name = parameter.name;
    if (!slots_.empty() && slots_.back().kind == Kind::keywords) refuse(name);
    if (name.starts_with("**")) {
      slots_.push_back({name.substr(2), Kind::keywords, {}});
    } else if (name.starts_with("*")) {
      if (named == Kind::keyword_only) refuse(name);
      if (name != "*") slots_.push_back({name.substr(1), Kind::rest, {}});
      named = Kind::keyword_only;
      has_rest_ = name != "*";
    } else if (named == Kind::plain) {
      if (optional_count_ > 0 && !parameter.fallback) refuse(name);
      slots_.push_back({name, Kind::plain, parameter.fallback});
      ++plain_count_;
      optional_count_ += parameter.fallback ? 1 : 0;
    } else {
      slots_.push_back({name, Kind::keyword_only, parameter.fallback});
    }
  }
  all_plain_ = plain_count_ == slots_.size();
}

// Python's order: positional arguments first, then each keyword, then what is too many or missing.
void Signature::bind_in_general(std::span<PyObject* const> arguments, const Value& keyword_names,
                                std::span<Value> values) const {
  const std::size_t keyword_count = keyword_names.is_none() ? 0 : keyword_names.size();
  const std::size_t given = arguments.size() - keyword_count;
  Bound bound(slots_.size());
  if (!slots_.empty() && slots_.back().kind == Kind::keywords) bound.back().emplace(Map());

  bind_positional(arguments.first(given), bound);
  const std::span<PyObject* const> keywords = arguments.last(keyword_count);
  for (std::size_t i = 0; i < keyword_count; ++i) {
    bind_keyword(keyword_names[i], Value::borrow(keywords[i]), bound);
  }
  if (given > plain_count_ && !has_rest_) reject_surplus(given, bound);

  // The parameters without a default that are left unbound are all of one kind when the first of
  // them is positional, since those come first.
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    if (!bound[i] && !slots_[i].fallback) reject_missing(slots_[i].kind, bound);
    values[i] = bound[i] ? std::move(*bound[i]) : *slots_[i].fallback;
  }
}

void Signature::bind_positional(std::span<PyObject* const> arguments, Bound& bound) const {
  const std::size_t taken = std::min(arguments.size(), plain_count_);
  for (std::size_t i = 0; i < taken; ++i) bound[i].emplace(Value::borrow(arguments[i]));
  if (has_rest_) {
    const List rest;
    for (std::size_t i = taken; i < arguments.size(); ++i) {
      rest.append(Value::borrow(arguments[i]));
    }
    bound[plain_count_].emplace(tuple_from(rest));
  }
}

// A keyword is named as Python names it, by its str(): an error of that passes as it is.
void Signature::bind_keyword(const Value& name, Value value, Bound& bound) const {
  if (!name.is<Text>()) throw TypeError(format("{}() keywords must be strings", function_name_));
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    if (slots_[i].kind == Kind::keywords) return bound[i]->set(name, value);
    if (slots_[i].kind == Kind::rest || slots_[i].name != name) continue;
    if (bound[i]) {
      throw TypeError(
          format("{}() got multiple values for argument '{}'", function_name_, name.str()));
    }
    bound[i].emplace(std::move(value));
    return;
  }
  throw TypeError(
      format("{}() got an unexpected keyword argument '{}'", function_name_, name.str()));
}

void Signature::reject_surplus(std::size_t given, const Bound& bound) const {
  std::size_t keyword_only = 0;
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    if (slots_[i].kind == Kind::keyword_only && bound[i]) ++keyword_only;
  }
  const Text takes = optional_count_ == 0
                         ? format("{}", plain_count_)
                         : format("from {} to {}", plain_count_ - optional_count_, plain_count_);
  const bool plural = optional_count_ > 0 || plain_count_ != 1;
  const Text also = keyword_only == 0
                        ? Text()
                        : format(" positional argument{} (and {} keyword-only argument{})",
                                 given == 1 ? "" : "s", keyword_only, keyword_only == 1 ? "" : "s");
  throw TypeError(format("{}() takes {} positional argument{} but {}{} {} given", function_name_,
                         takes, plural ? "s" : "", given, also,
                         given == 1 && keyword_only == 0 ? "was" : "were"));
}

// Python's list of names: 'a'; 'a' and 'b'; 'a', 'b', and 'c'.
void Signature::reject_missing(Kind kind, const Bound& bound) const {
  std::vector<Text> names;
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    if (slots_[i].kind == kind && !bound[i] && !slots_[i].fallback) {
      names.push_back(slots_[i].name.repr());
    }
  }
  const Text last = names.back();
  names.pop_back();
  const Text listed = names.empty()       ? last
                      : names.size() == 1 ? format("{} and {}", names.front(), last)
                                          : format("{}, and {}", join(", ", names), last);
  throw TypeError(format("{}() missing {} required {} argument{}: {}", function_name_,
                         names.size() + 1, kind == Kind::plain ? "positional" : "keyword-only",
                         names.empty() ? "" : "s", listed));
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
