// Python's str.format, done here for the patterns that nearly every call site gives: automatic
// fields "{}" with no conversion and no format spec, and the escapes "{{" and "}}". Each field
// becomes format(value, ""), as in str.format, which leaves an exact str as it is, turns an exact
// int into its digits and asks any other object's __format__. Every other pattern, and every
// pattern that str.format would reject, is handed to str.format itself, so its results and its
// errors are Python's own. The pattern is read whole before any value is formatted, so that no
// __format__ runs twice when the pattern turns out to need str.format.
#include <algorithm>
#include <array>

#include "support/containers.hpp"
#include "support/cpython.hpp"
#include "support/text.hpp"

namespace orvalle::detail {
namespace {

// A run of the pattern copied as it stands, or the next value (`length` < 0).
struct Piece {
  Py_ssize_t start;
  Py_ssize_t length;
};

constexpr std::size_t kMostFields = 8;
constexpr std::size_t kMostPieces = 3 * kMostFields;
constexpr Py_ssize_t kField = -1;

class Plan {
 public:
  // Nothing unless the pattern is one that this file formats, with no more fields than values.
  static std::optional<Plan> of(const Text& pattern, std::size_t value_count) noexcept {
    Plan plan;
    const CodePoints units = pattern.code_points();
    const bool fits = units.visit([&](auto text) { return plan.read(text, value_count); });
    if (!fits) return std::nullopt;
    return plan;
  }

  std::span<const Piece> pieces() const noexcept { return std::span(pieces_).first(count_); }

 private:
  bool read(auto text, std::size_t value_count) noexcept {
    const auto size = static_cast<Py_ssize_t>(text.size());
    Py_ssize_t literal = 0;
    for (Py_ssize_t at = 0; at < size; ++at) {
      const char32_t unit = text[at];
      if (unit != '{' && unit != '}') continue;
      const char32_t next = at + 1 < size ? text[at + 1] : 0;
      // An escape: the run goes on up to the first brace, and the second is dropped.
      if (next == unit) {
        if (!add({literal, at + 1 - literal})) return false;
        literal = ++at + 1;
      } else if (unit == '{' && next == '}' && fields_ < std::min(value_count, kMostFields)) {
        if (!add({literal, at - literal}) || !add({0, kField})) return false;
        ++fields_;
        literal = ++at + 1;
      } else {
        return false;  // a field with a name, a conversion or a spec, or an error str.format gives
      }
    }
    return add({literal, size - literal});
  }

  bool add(Piece piece) noexcept {
    if (piece.length == 0) return true;
    if (count_ == kMostPieces) return false;
    pieces_[count_++] = piece;
    return true;
  }

  std::array<Piece, kMostPieces> pieces_;
  std::size_t count_ = 0;
  std::size_t fields_ = 0;
};

Text by_python(const Text& pattern, std::span<const Value> values) {
  const List arguments;
  for (const Value& value : values) arguments.append(value);
  return pattern.call("format", spread_positional(arguments)).as<Text>();
}

}  // namespace

Text format_fields(const Text& pattern, std::span<const Value> values) {
  const std::optional<Plan> plan =
      PyUnicode_CheckExact(pattern.ptr()) ? Plan::of(pattern, values.size()) : std::nullopt;
  if (!plan) return by_python(pattern, values);

  static PyObject* const no_spec = PyUnicode_New(0, 0);
  std::array<Value, kMostFields> formatted;
  Py_ssize_t length = 0;
  Py_UCS4 widest = PyUnicode_MAX_CHAR_VALUE(pattern.ptr());
  std::size_t next = 0;
  for (const Piece& piece : plan->pieces()) {
    if (piece.length != kField) {
      length += piece.length;
      continue;
    }
    Value& text = formatted[next];
    text = Value::own(PyObject_Format(values[next].ptr(), no_spec));
    ++next;
    if (PY_SSIZE_T_MAX - length < PyUnicode_GET_LENGTH(text.ptr())) {
      PyErr_NoMemory();
      cpython::throw_pending();
    }
    length += PyUnicode_GET_LENGTH(text.ptr());
    widest = std::max(widest, PyUnicode_MAX_CHAR_VALUE(text.ptr()));
  }

  // Every code point of the pattern but the braces is copied, so the widest of the pattern and the
  // values is the widest of the result, as the interpreter's canonical form needs.
  const Value result = Value::own(PyUnicode_New(length, widest));
  Py_ssize_t at = 0;
  next = 0;
  for (const Piece& piece : plan->pieces()) {
    PyObject* const source = piece.length == kField ? formatted[next++].ptr() : pattern.ptr();
    const Py_ssize_t start = piece.length == kField ? 0 : piece.start;
    const Py_ssize_t count = piece.length == kField ? PyUnicode_GET_LENGTH(source) : piece.length;
    cpython::check(PyUnicode_CopyCharacters(result.ptr(), at, source, start, count));
    at += count;
  }
  return result.as<Text>();
}

}  // namespace orvalle::detail
