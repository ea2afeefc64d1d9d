#include "support/warnings.hpp"

#include "support/containers.hpp"
#include "support/cpython.hpp"

namespace orvalle {
namespace {

using cpython::check;

// A filter is (action, message, category, module, line). The interpreter asks a message that is
// not a str whether it matches by calling its match() with the warning's text, as it would a
// compiled pattern's; None matches every text. What it asks is made at each use, in a few calls of
// the raw API: a watch is begun for each condition compiled.
Value filter_of(const char* action, const Value& message) {
  return Value::own(
      PyTuple_Pack(5, Value(action).ptr(), message.ptr(), PyExc_Warning, Py_None, Value(0).ptr()));
}

// The filters are the list that the interpreter reads at each warning, `warnings.filters`. By the
// end another filter may stand in front of this one.
std::function<void()> put_first(const Value& filter) {
  const Value filters = library("warnings").attr("filters");
  if (!filters.is<List>()) throw TypeError("warnings.filters must be a list");
  check(PyList_Insert(filters.ptr(), 0, filter.ptr()));
  return [filters, filter] {
    for (Py_ssize_t at = 0; at < PyList_GET_SIZE(filters.ptr()); ++at) {
      if (PyList_GET_ITEM(filters.ptr(), at) == filter.ptr()) {
        check(PyList_SetSlice(filters.ptr(), at, at + 1, nullptr));
        return;
      }
    }
  };
}

// An object whose match() is `seen.append`, which answers None: it matches nothing.
Value recorder(const Value& seen) {
  const Value spy = Value::own(PyObject_CallNoArgs(library("types").attr("SimpleNamespace").ptr()));
  spy.set_attr("match", seen.attr("append"));
  return spy;
}

}  // namespace

detail::FirstWarningFilter::FirstWarningFilter(const Value& filter) : removal_(put_first(filter)) {}

WarningWatch::WarningWatch() : WarningWatch(List()) {}

WarningWatch::WarningWatch(Value seen)
    : FirstWarningFilter(filter_of("default", recorder(seen))), seen_(std::move(seen)) {}

bool WarningWatch::warned() const { return PyList_GET_SIZE(seen_.ptr()) > 0; }

WarningsIgnored::WarningsIgnored() : FirstWarningFilter(filter_of("ignore", None)) {}

}  // namespace orvalle
