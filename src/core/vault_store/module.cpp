#include "support/module.hpp"

#include "core/vault_store/cipher.hpp"
#include "core/vault_store/names.hpp"
#include "core/vault_store/scope_file.hpp"
#include "core/vault_store/vault.hpp"
#include "support/classes.hpp"

using namespace orvalle;
using namespace orvalle::vault_store;

ORVALLE_MODULE(vault_store, m) {
  m.doc("Named secrets, global and per agent, kept encrypted on disk.");
  m.set_attr("logger", library("logging").call("getLogger", m.attr("__name__")));
  m.def("_safe_path_segment", &check_path_segment, "segment"_a, "name"_a = "segment");

  Class(m, "VaultStore")
      .doc("The secrets under one data directory, by default ~/.orvalle/data.")
      .def("__init__", &construct, "data_dir"_a = None)
      .def("_get_fernet", &cipher)
      .def("_encrypt", &encrypt, "plaintext"_a)
      .def("_decrypt", &decrypt, "ciphertext"_a)
      .def("_secrets_file", &agent_file, "agent_path"_a)
      .def("_global_secrets_file", &global_file)
      .def("_read_secrets_file", &read_scope, "path"_a)
      .def("_write_secrets_file", &write_scope, "path"_a, "data"_a)
      .def_static("mask_value", &mask, "value"_a)
      .def("list_secrets", &list_secrets, "agent_path"_a = kGlobalScope, "mask"_a = true)
      .def("get_secret", &get_secret, "name"_a, "agent_path"_a = kGlobalScope)
      .def("get_all_secrets_for_agent", &secrets_for_agent, "agent_path"_a)
      .def("set_secret", &set_secret, "name"_a, "value"_a, "agent_path"_a = kGlobalScope,
           "description"_a = "")
      .def("delete_secret", &delete_secret, "name"_a, "agent_path"_a = kGlobalScope)
      .def("list_all_agents_with_secrets", &list_scopes)
      .publish();
}
