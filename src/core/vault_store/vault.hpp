// The operations of VaultStore.
//
// Nothing of a scope is kept between calls. A change holds the vault's lock from reading the scope
// to writing it; two vaults over one directory do not exclude each other.
#pragma once

#include "support/containers.hpp"
#include "support/text.hpp"

namespace orvalle::vault_store {

// Touches no file.
void construct(const Value& self, const Value& data_dir);

// Enough of a long secret to recognise it by, and nothing of a short one.
Text mask(const Value& value);

List list_secrets(const Value& self, const Value& agent_path, bool masked);

// The agent's own secret hides a global one of that name, even when it cannot be decrypted.
std::optional<Value> get_secret(const Value& self, const Value& name, const Value& agent_path);

// The global secrets overlaid with the agent's. What cannot be decrypted is left out.
Map secrets_for_agent(const Value& self, const Value& agent_path);

Map set_secret(const Value& self, const Value& name, const Value& value, const Value& agent_path,
               const Value& description);

Map delete_secret(const Value& self, const Value& name, const Value& agent_path);

}  // namespace orvalle::vault_store
