// C++ functions as Python functions.
//
//   make_function("send", &send, "to"_a, "subject"_a = "", "**kwargs"_a)
//
// The result binds its arguments by Python's rules, answers inspect.signature, becomes a method
// when it is a class attribute, and is a coroutine function when `send` returns a Task. Each C++
// parameter is filled by Value::as, so declare a Value where any object, None included, is welcome.
// "*args"_a and "**kwargs"_a take a tuple and a Map; "*"_a makes the names after it keyword-only.
#pragma once

#include <functional>
#include <memory>

#include "support/task.hpp"
#include "support/value.hpp"

namespace orvalle {

// A parameter as it is declared: `"name"_a` or `"name"_a = fallback`.
struct Parameter {
  Parameter(Keyword keyword) : name(keyword.name) {}
  Parameter(Argument argument)
      : name(argument.name), fallback(std::in_place, std::move(argument.value)) {}

  const char* name;
  std::optional<Value> fallback;
};

namespace detail {

// A plain C++ function, told apart from every other by its address.
using Identity = void (*)();

// A C++ function with its type erased: `invoke` converts one argument for each of its `arity`
// parameters and calls the `function` that it was made for. The arguments are borrowed, and live
// for the call. The coroutine that a coroutine function gives has `qualified_name` as its name.
struct Callable {
  Value (*invoke)(const void* function, std::span<PyObject* const> arguments,
                  const Value& qualified_name);
  std::shared_ptr<const void> function;
  std::size_t arity;
  bool is_coroutine;
  // Whether a call can run code that may call it again: the function's body, or a conversion that
  // asks the argument (bool, numbers, vectors). A coroutine's body waits for its first step.
  bool may_recurse;
  Identity identity;  // null for a lambda

  Value operator()(std::span<PyObject* const> arguments, const Value& qualified_name) const {
    return invoke(function.get(), arguments, qualified_name);
  }
};

// `argument` as a T, by Value::as. Out of line, so that every function that takes a T calls one.
template <class T>
[[gnu::noinline]] T converted(PyObject* argument) {
  return Value::borrow(argument).template as<T>();
}

template <class Signature>
struct Adapter;

template <class Result, class... Params>
struct Adapter<std::function<Result(Params...)>> {
  static constexpr bool kIsCoroutine = is_a<Result, Task>;
  static constexpr bool kMayRecurse =
      !kIsCoroutine || !(std::derived_from<std::remove_cvref_t<Params>, Value> && ...);
  static_assert(!kIsCoroutine || (!std::is_reference_v<Params> && ...),
                "a coroutine outlives its call: take its parameters by value");

  template <class Function>
  static Value invoke(const void* function, std::span<PyObject* const> arguments,
                      const Value& qualified_name) {
    return call(*static_cast<const Function*>(function), arguments, qualified_name,
                std::index_sequence_for<Params...>());
  }

  template <class Function, std::size_t... I>
  static Value call(const Function& function, [[maybe_unused]] std::span<PyObject* const> arguments,
                    [[maybe_unused]] const Value& qualified_name, std::index_sequence<I...>) {
    if constexpr (kIsCoroutine) {
      return make_coroutine(RootTask(function(parameter<Params>(arguments[I])...)), qualified_name);
    } else if constexpr (std::is_void_v<Result>) {
      function(parameter<Params>(arguments[I])...);
      return None;
    } else {
      return function(parameter<Params>(arguments[I])...);
    }
  }

  // A parameter declared as `Param`, of its argument: a Value is that argument itself.
  template <class Param>
  static std::remove_cvref_t<Param> parameter(PyObject* argument) {
    using Type = std::remove_cvref_t<Param>;
    if constexpr (std::same_as<Type, Value>) {
      return Value::borrow(argument);
    } else {
      return converted<Type>(argument);
    }
  }

  template <class Function>
  static Callable wrap(Function function) {
    static_assert(!kIsCoroutine || std::is_pointer_v<Function> || std::is_empty_v<Function>,
                  "a coroutine lambda must not capture");
    Identity identity = nullptr;
    if constexpr (std::is_pointer_v<Function>) identity = reinterpret_cast<Identity>(function);
    return {&invoke<Function>, std::make_shared<const Function>(std::move(function)),
            sizeof...(Params), kIsCoroutine,
            kMayRecurse,       identity};
  }
};

template <class Function>
Callable adapt(Function function) {
  return Adapter<decltype(std::function(function))>::wrap(std::move(function));
}

Value new_function(std::string_view qualified_name, Callable callable,
                   const std::vector<Parameter>& parameters);
bool is_method_of(const Value& object, const Value& name, Identity identity);
bool is_function_of(const Value& object, const Value& name, Identity identity);

}  // namespace detail

// What a lambda captures is invisible to the cycle collector: do not store a function on an object
// that it captures.
template <class Function, class... Parameters>
Value make_function(std::string_view qualified_name, Function function, Parameters... parameters) {
  return detail::new_function(qualified_name, detail::adapt(std::move(function)),
                              {Parameter(std::move(parameters))...});
}

// Whether `object.name` is the method that this module made of `function`, and neither a subclass's
// override nor an attribute set on the object: a hot path may then call `function` directly.
template <class Result, class... Params>
bool is_own_method(const Value& object, const Value& name, Result (*function)(Params...)) {
  return detail::is_method_of(object, name, reinterpret_cast<detail::Identity>(function));
}

// The same for a static method: whether `object.name` is the function that this module made of
// `function` itself.
template <class Result, class... Params>
bool is_own_function(const Value& object, const Value& name, Result (*function)(Params...)) {
  return detail::is_function_of(object, name, reinterpret_cast<detail::Identity>(function));
}

}  // namespace orvalle
