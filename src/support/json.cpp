#include "support/json.hpp"

namespace orvalle::json {

Value parse(const Value& text) { return library("json").call("loads", text); }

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
