#include "communication/peer/record.hpp"

namespace orvalle::peer {
namespace {

// Every field, in order, with the value that it has when a stored record lacks it.
Map blank_fields() {
  return {{"agent_id", ""},
          {"public_key", ""},
          {"display_name", ""},
          {"added_at", 0.0},
          {"permissions", default_permissions()},
          {"last_seen", 0.0},
          {"online", false}};
}

}  // namespace

Map default_permissions() { return {{"send_messages", true}, {"receive_messages", true}}; }

bool is_field(const Value& peer, const Value& name) {
  return peer.attr("__dataclass_fields__").contains(name);
}

Map to_dict(const Value& peer) {
  const Map fields;
  for (const Value& name : blank_fields()) fields.set(name, peer.attr(name));
  return fields;
}

Value from_dict(const Value& type, const Value& data) {
  const Map fields;
  for (const auto& [name, blank] : blank_fields().items()) fields.set(name, data.get(name, blank));
  return type(spread(fields));
}

}  // namespace orvalle::peer
