#include "communication/peer/registry_file.hpp"

#include "communication/peer/store.hpp"
#include "support/errors.hpp"
#include "support/files.hpp"
#include "support/json.hpp"
#include "support/module.hpp"
#include "support/system.hpp"

namespace orvalle::peer {
namespace {

Path file_of(const Value& store) { return Path(store.attr("_file_path")); }

// Nothing when there is a file and it cannot be read or parsed.
std::optional<Value> read_document(const Path& file) {
  try {
    if (!file.exists()) return Map();
    return read_json(file);
  } catch (const OSError&) {
  } catch (const ValueError& error) {
    if (!error.matches(library("json").attr("JSONDecodeError"))) throw;
  }
  return std::nullopt;
}

Bytes serialize(const Value& store) {
  const List records;
  for (const Value& peer : list_peers(store)) records.append(peer.call("to_dict"));
  return json::pretty(Map{{"peers", records}, {"updated_at", unix_time()}}).encode();
}

}  // namespace

void load(const Value& store) {
  const std::optional<Value> document = read_document(file_of(store));
  store.set_attr("_load_failed", !document.has_value());
  if (!document) return store.set_attr("_peers", Map());

  const Value peers = store.attr("_peers");
  const Value record_type = this_module().attr("Peer");
  for (const Value& entry : document->get("peers", List())) {
    const Value peer = record_type.call("from_dict", entry);
    if (const Value agent_id = peer.attr("agent_id")) peers.set(agent_id, peer);
  }
}

void save(const Value& store) {
  const Path file = file_of(store);
  file.parent().make_directories();
  const Bytes content = serialize(store);
  const auto write = [&] { write_file(file, content); };
  if (store.attr("_load_failed") && file.is_file()) {
    replace_damaged(file, write);
  } else {
    write();
  }
  store.set_attr("_load_failed", false);
}

}  // namespace orvalle::peer
