// `PeerStore`: the known peers by agent id, in the order in which they were filed.
//
// The file is read once. From then on the records in memory are the truth, and every change writes
// all of them. Callers get the records themselves, so what they change is saved with the next
// change.
#pragma once

#include "support/containers.hpp"

namespace orvalle::peer {

// A path with a suffix names the file; any other names the directory of "peers.json".
void construct(const Value& self, const Value& store_path);

bool add_peer(const Value& self, const Value& peer);
bool remove_peer(const Value& self, const Value& agent_id);
bool update_peer(const Value& self, const Value& agent_id, const Map& fields);
void set_online(const Value& self, const Value& agent_id, bool online);

Value get_peer(const Value& self, const Value& agent_id);
List list_peers(const Value& self);
List get_online_peers(const Value& self);
std::size_t peer_count(const Value& self);

}  // namespace orvalle::peer
