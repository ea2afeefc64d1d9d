#include "support/json.hpp"

#include "support/cpython.hpp"

namespace orvalle::json {
namespace {

// json.loads itself, whose errors are the contract.
Value loads(const Value& text) { return library("json").call("loads", text); }

// Where the white space of JSON that begins at `at` ends.
Py_ssize_t after_blanks(PyObject* text, Py_ssize_t at) noexcept {
  const int kind = PyUnicode_KIND(text);
  const void* const data = PyUnicode_DATA(text);
  for (const Py_ssize_t length = PyUnicode_GET_LENGTH(text); at < length; ++at) {
    const Py_UCS4 unit = PyUnicode_READ(kind, data, at);
    if (unit != ' ' && unit != '\t' && unit != '\n' && unit != '\r') break;
  }
  return at;
}

}  // namespace

// For a str, json.loads skips white space, lets its default decoder's scanner read one value and
// checks that only white space follows. Doing that here spares the layers of Python around the
// scanner, which take as long as scanning a small object. Text that is no JSON document, one that
// begins with a byte order mark and whatever is not a str go to json.loads, so that every error
// is its own.
Value parse(const Value& text) {
  PyObject* const document = text.ptr();
  if (!PyUnicode_Check(document) ||
      (PyUnicode_GET_LENGTH(document) > 0 && PyUnicode_READ_CHAR(document, 0) == 0xFEFF)) {
    return loads(text);
  }
  static PyObject* const scanner =  // kept for the life of the process
      library("json").attr("_default_decoder").attr("scan_once").release();

  const Value start(after_blanks(document, 0));
  PyObject* const arguments[] = {document, start.ptr()};
  PyObject* const scanned = PyObject_Vectorcall(scanner, arguments, 2, nullptr);
  if (!scanned) {
    if (!PyErr_ExceptionMatches(PyExc_Exception)) cpython::throw_pending();
    PyErr_Clear();
    return loads(text);
  }
  const Value value_and_end = Value::own(scanned);
  const Py_ssize_t end = PyLong_AsSsize_t(PyTuple_GET_ITEM(scanned, 1));
  if (after_blanks(document, end) != PyUnicode_GET_LENGTH(document)) return loads(text);
  return Value::borrow(PyTuple_GET_ITEM(scanned, 0));
}

// json.dumps would make an encoder for each call, which takes as long as encoding a small value.
Text dump(const Value& value) {
  static PyObject* encoder = nullptr;  // kept for the life of the process
  if (!encoder) encoder = library("json").call("JSONEncoder", "ensure_ascii"_a = false).release();
  return Value::borrow(encoder).call("encode", value).as<Text>();
}

Text pretty(const Value& value) {
  return library("json").call("dumps", value, "ensure_ascii"_a = false, "indent"_a = 2).as<Text>();
}

}  // namespace orvalle::json
