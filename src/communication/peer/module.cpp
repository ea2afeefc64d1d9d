#include "support/module.hpp"

#include "communication/peer/record.hpp"
#include "communication/peer/registry_file.hpp"
#include "communication/peer/store.hpp"
#include "support/classes.hpp"

using namespace orvalle;
using namespace orvalle::peer;

ORVALLE_MODULE(peer, m) {
  m.doc("The registry of known peer agents, kept in one JSON file.");

  Class(m, "Peer")
      .doc("Represents a known remote/local agent peer.")
      .field("agent_id", builtin("str"))
      .field("public_key", builtin("str"))
      .field("display_name", builtin("str"), "")
      .field("added_at", builtin("float"), 0.0)
      .field_factory("permissions", builtin("dict"),
                     make_function("default_permissions", &default_permissions))
      .field("last_seen", builtin("float"), 0.0)
      .field("online", builtin("bool"), false)
      .def("to_dict", &to_dict)
      .def_class("from_dict", &from_dict, "data"_a)
      .publish();

  Class(m, "PeerStore")
      .doc("Persistent store for known peers backed by a JSON file.")
      .def("__init__", &construct, "store_path"_a)
      .def("add_peer", &add_peer, "peer"_a)
      .def("remove_peer", &remove_peer, "agent_id"_a)
      .def("get_peer", &get_peer, "agent_id"_a)
      .def("update_peer", &update_peer, "agent_id"_a, "**fields"_a)
      .def("list_peers", &list_peers)
      .def("peer_count", &peer_count)
      .def("set_online", &set_online, "agent_id"_a, "online"_a)
      .def("get_online_peers", &get_online_peers)
      .def("_load", &load)
      .def("_save", &save)
      .publish();
}
