#include "communication/peer/store.hpp"

#include "communication/peer/record.hpp"
#include "support/path.hpp"
#include "support/system.hpp"

namespace orvalle::peer {
namespace {

Value peers_of(const Value& self) { return self.attr("_peers"); }

}  // namespace

void construct(const Value& self, const Value& store_path) {
  const Path path(store_path);
  self.set_attr("_path", path);
  self.set_attr("_file_path", path.suffix().empty() ? path / "peers.json" : path);
  self.set_attr("_peers", Map());
  self.set_attr("_load_failed", false);
  self.call("_load");
}

bool add_peer(const Value& self, const Value& peer) {
  const Value agent_id = peer.attr("agent_id");
  if (peers_of(self).contains(agent_id)) return false;
  if (peer.attr("added_at") == 0) peer.set_attr("added_at", unix_time());
  peers_of(self).set(agent_id, peer);
  self.call("_save");
  return true;
}

bool remove_peer(const Value& self, const Value& agent_id) {
  if (!peers_of(self).contains(agent_id)) return false;
  peers_of(self).erase(agent_id);
  self.call("_save");
  return true;
}

bool update_peer(const Value& self, const Value& agent_id, const Map& fields) {
  const Value peer = get_peer(self, agent_id);
  if (peer.is_none()) return false;
  for (const auto& [name, value] : fields.items()) {
    if (is_field(peer, name)) peer.set_attr(name, value);
  }
  self.call("_save");
  return true;
}

void set_online(const Value& self, const Value& agent_id, bool online) {
  const Value peer = get_peer(self, agent_id);
  if (peer.is_none()) return;
  peer.set_attr("online", online);
  if (online) peer.set_attr("last_seen", unix_time());
  self.call("_save");
}

Value get_peer(const Value& self, const Value& agent_id) { return peers_of(self).get(agent_id); }

List list_peers(const Value& self) { return List::from(peers_of(self).call("values")); }

List get_online_peers(const Value& self) {
  const List online;
  for (const Value& peer : list_peers(self)) {
    if (peer.attr("online")) online.append(peer);
  }
  return online;
}

std::size_t peer_count(const Value& self) { return peers_of(self).size(); }

}  // namespace orvalle::peer
