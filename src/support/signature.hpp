// A function's parameter list, and Python's rules for matching a call against it.
#pragma once

#include <algorithm>

#include "support/function.hpp"
#include "support/text.hpp"

namespace orvalle::detail {

// The parameters are declared in Python's order: positional-or-keyword ones, of which those with a
// default come last; then "*args" or a bare "*"; then keyword-only ones, with or without a
// default; then "**kwargs". A declaration out of that order is refused with TypeError.
//
// A bad call is refused with the TypeError that a Python function of the same signature and
// qualified name raises for it, word for word, and for the first fault that Python finds: a
// keyword that is not a string, repeated or unknown (in the order given), then surplus positional
// arguments, then missing positional ones, then missing keyword-only ones.
class Signature {
 public:
  Signature(Text function_name, const std::vector<Parameter>& declared);

  std::size_t size() const noexcept { return slots_.size(); }

  // Whether a call of `count` arguments, none of them named, gives one value for each parameter,
  // in order: the common call, which needs no binding.
  bool takes_as_given(std::size_t count, bool has_keywords) const noexcept {
    return !has_keywords && count == slots_.size() && all_plain_;
  }

  // Fills `values`, one for each parameter, or throws TypeError. `keyword_names` is a tuple that
  // names the trailing `arguments`, or None.
  void bind(std::span<PyObject* const> arguments, const Value& keyword_names,
            std::span<Value> values) const {
    if (takes_as_given(arguments.size(), !keyword_names.is_none())) {
      std::ranges::transform(arguments, values.begin(), Value::borrow);
    } else {
      bind_in_general(arguments, keyword_names, values);
    }
  }

  Value to_python() const;  // an inspect.Signature

 private:
  enum class Kind { plain, rest, keyword_only, keywords };

  struct Slot {
    Text name;
    Kind kind;
    std::optional<Value> fallback;
  };
  using Bound = std::vector<std::optional<Value>>;

  void bind_in_general(std::span<PyObject* const> arguments, const Value& keyword_names,
                       std::span<Value> values) const;

  void bind_positional(std::span<PyObject* const> arguments, Bound& bound) const;
  void bind_keyword(const Value& name, Value value, Bound& bound) const;
  [[noreturn]] void reject_surplus(std::size_t given, const Bound& bound) const;
  [[noreturn]] void reject_missing(Kind kind, const Bound& bound) const;

  Text function_name_;
  std::vector<Slot> slots_;
  bool all_plain_ = true;           // positional or keyword, each of them
  bool has_rest_ = false;           // "*args"
  std::size_t plain_count_ = 0;     // the positional-or-keyword parameters, which come first
  std::size_t optional_count_ = 0;  // those of them with a default
};

}  // namespace orvalle::detail
