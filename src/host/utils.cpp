#include "host/utils.hpp"

namespace orvalle::host {
namespace {

Value utils() { return library("core.utils"); }

}  // namespace

Text generate_id() { return utils().call("generate_id").as<Text>(); }
Text generate_id(const Text& prefix) { return utils().call("generate_id", prefix).as<Text>(); }
Text timestamp() { return utils().call("timestamp").as<Text>(); }

Text truncate_str(const Value& text, std::int64_t limit) {
  return utils().call("truncate_str", text, limit).as<Text>();
}

}  // namespace orvalle::host
