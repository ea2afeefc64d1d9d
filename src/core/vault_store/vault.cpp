#include "core/vault_store/vault.hpp"

#include "core/vault_store/names.hpp"
#include "core/vault_store/scope_file.hpp"
#include "host/config.hpp"
#include "host/logger.hpp"
#include "support/errors.hpp"
#include "support/scope.hpp"
#include "support/system.hpp"

namespace orvalle::vault_store {
namespace {

constexpr std::size_t kShownAtEachEnd = 4;

Path file_of(const Value& self, const Value& agent_path) {
  return Path(agent_path == kGlobalScope ? self.call("_global_secrets_file")
                                         : self.call("_secrets_file", agent_path));
}

Map secrets_in(const Value& self, const Path& file) {
  return self.call("_read_secrets_file", file).as<Map>();
}

// An entry that is not an object has no members.
Value member(const Value& entry, const char* name, const Value& fallback = "") {
  return entry.is<Map>() ? entry.get(name, fallback) : fallback;
}

std::optional<Value> plaintext_of(const Value& self, const Value& entry) {
  try {
    return self.call("_decrypt", member(entry, "value"));
  } catch (const Exception&) {
    return std::nullopt;
  }
}

Value shown_value(const Value& self, const Value& entry, bool masked) {
  const std::optional<Value> plaintext = plaintext_of(self, entry);
  if (!plaintext.has_value()) return masked ? "****(DecryptFailed)" : "(DecryptFailed)";
  return masked ? self.call("mask_value", *plaintext) : *plaintext;
}

Map refusal(const Text& reason) { return {{"ok", false}, {"error", reason}}; }

}  // namespace

void construct(const Value& self, const Value& data_dir) {
  const Path data = data_dir ? Path(data_dir) : host::data_directory();
  const Path secrets = data / "secrets";
  self.set_attr("_data_dir", data);
  self.set_attr("_secrets_dir", secrets);
  self.set_attr("_lock", library("threading").call("Lock"));
  self.set_attr("_master_key_path", secrets / ".master_key");
  self.set_attr("_fernet", None);
}

Text mask(const Value& value) {
  if (!value) return "";
  const Text secret = value.as<Text>();
  if (secret.size() <= 2 * kShownAtEachEnd) return "****";
  return secret.head(kShownAtEachEnd) + "****" + secret.tail(kShownAtEachEnd);
}

List list_secrets(const Value& self, const Value& agent_path, bool masked) {
  List items;
  for (const auto& [name, entry] : secrets_in(self, file_of(self, agent_path)).items()) {
    items.append(Map{{"name", name},
                     {"description", member(entry, "description")},
                     {"created_at", member(entry, "created_at")},
                     {"updated_at", member(entry, "updated_at")},
                     {"value", shown_value(self, entry, masked)}});
  }
  return items;
}

std::optional<Value> get_secret(const Value& self, const Value& name, const Value& agent_path) {
  const auto entry_in = [&](const Value& scope) {
    return secrets_in(self, file_of(self, scope)).find(name);
  };
  std::optional<Value> entry = entry_in(agent_path);
  if (!entry.has_value() && agent_path != kGlobalScope) entry = entry_in(kGlobalScope);
  return entry.has_value() ? plaintext_of(self, *entry) : std::nullopt;
}

Map secrets_for_agent(const Value& self, const Value& agent_path) {
  Map plaintexts;
  const auto overlay = [&](const Value& scope) {
    for (const auto& [name, entry] : secrets_in(self, file_of(self, scope)).items()) {
      if (const auto plaintext = plaintext_of(self, entry)) plaintexts.set(name, *plaintext);
    }
  };
  overlay(kGlobalScope);
  if (agent_path != kGlobalScope) overlay(agent_path);
  return plaintexts;
}

Map set_secret(const Value& self, const Value& name, const Value& value, const Value& agent_path,
               const Value& description) {
  if (!is_secret_name(name)) {
    return refusal("Secret name only allows letters, numbers, underscores and hyphens");
  }
  const Path file = file_of(self, agent_path);
  const Text now = iso_time();
  std::optional<Value> previous;
  {
    const Locked lock(self.attr("_lock"));
    const ScopeUpdate scope(self, file);
    previous = scope.secrets().find(name);
    scope.secrets().set(name, Map{{"value", self.call("_encrypt", value)},
                                  {"description", description},
                                  {"created_at", member(previous, "created_at", now)},
                                  {"updated_at", now}});
    scope.commit();
  }
  host::logger().info("Vault store: %s secret [%s] (agent=%s)",
                      previous.has_value() ? "upperdated" : "Added", name, agent_path);
  return {{"ok", true}, {"name", name}, {"value", self.call("mask_value", value)}};
}

Map delete_secret(const Value& self, const Value& name, const Value& agent_path) {
  const Path file = file_of(self, agent_path);
  {
    const Locked lock(self.attr("_lock"));
    const Map secrets = secrets_in(self, file);
    if (!secrets.contains(name)) return refusal(format("Secretdoes not exist: {}", name));
    secrets.erase(name);
    self.call("_write_secrets_file", file, secrets);
  }
  host::logger().info("Vault store: deleted secret [%s] (agent=%s)", name, agent_path);
  return {{"ok", true}};
}

}  // namespace orvalle::vault_store
