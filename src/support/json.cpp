#include "support/json.hpp"

namespace orvalle::json {

Value parse(const Value& text) { return library("json").call("loads", text); }

Text dump(const Value& value) {
  return library("json").call("dumps", value, "ensure_ascii"_a = false).as<Text>();
}

Text pretty(const Value& value) {
  return library("json").call("dumps", value, "ensure_ascii"_a = false, "indent"_a = 2).as<Text>();
}

}  // namespace orvalle::json
