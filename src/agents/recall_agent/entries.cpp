#include "agents/recall_agent/entries.hpp"

namespace orvalle::recall_agent {

// A group's session id is "tovu_grp_", one more field, "_" and the id of the group.
Text namespace_of(const Value& session_id) {
  const Text session = session_id.as<Text>();
  if (!session.starts_with("tovu_grp_")) return kSharedNamespace;
  const std::vector<Text> parts = session.split("_", 3);
  return Text("global_grp_") + (parts.size() == 4 ? parts.back() : session);
}

List as_maps(const Value& items, std::initializer_list<const char*> attributes) {
  const List maps;
  for (const Value& item : items) {
    const Map fields;
    for (const char* name : attributes) fields.set(name, item.attr(name));
    maps.append(fields);
  }
  return maps;
}

}  // namespace orvalle::recall_agent
