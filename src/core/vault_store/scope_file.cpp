#include "core/vault_store/scope_file.hpp"

#include "core/vault_store/names.hpp"
#include "host/logger.hpp"
#include "support/errors.hpp"
#include "support/files.hpp"
#include "support/json.hpp"

namespace orvalle::vault_store {
namespace {

constexpr const char* kFileName = "secrets.json";

Path secrets_directory(const Value& self) { return Path(self.attr("_secrets_dir")); }

// Nothing if the content is not a JSON object. Errors of the file system pass through.
std::optional<Map> parse_scope(const Path& file) {
  const Bytes content = file.read_bytes();
  try {
    const Value parsed = json::parse(content.decode());
    if (parsed.is<Map>()) return parsed.as<Map>();
  } catch (const ValueError&) {
  } catch (const RecursionError&) {
  }
  return std::nullopt;
}

}  // namespace

Path agent_file(const Value& self, const Value& agent_path) {
  this_module().call("_safe_path_segment", agent_path, "agent_path");
  return secrets_directory(self) / agent_path / kFileName;
}

Path global_file(const Value& self) { return secrets_directory(self) / kGlobalScope / kFileName; }

List list_scopes(const Value& self) {
  const Path directory = secrets_directory(self);
  List names;
  if (!directory.exists()) return names;
  for (const Path& scope : directory.children()) {
    if (scope.is_dir() && (scope / kFileName).exists()) names.append(scope.name());
  }
  names.call("sort");
  return names;
}

Map read_scope(const Value& /*self*/, const Value& path) {
  const Path file(path);
  try {
    const Value parsed = file.exists() ? read_json(file) : None;
    if (parsed.is<Map>()) return parsed.as<Map>();
  } catch (const Exception& error) {
    host::logger().warning("Failed to read secrets file %s: %s", file, error.text());
  }
  return {};
}

void write_scope(const Value& /*self*/, const Value& path, const Value& secrets) {
  const Path file(path);
  file.parent().make_directories();
  write_json(file, secrets, Access::owner_only);
}

ScopeUpdate::ScopeUpdate(Value vault, Path file)
    : vault_(std::move(vault)),
      file_(std::move(file)),
      secrets_(vault_.call("_read_secrets_file", file_).as<Map>()) {
  if (!secrets_.empty() || !file_.exists()) return;
  const std::optional<Map> second_look = parse_scope(file_);
  damaged_ = !second_look.has_value();
  secrets_ = second_look.value_or(Map());
}

void ScopeUpdate::commit() const {
  const auto write = [&] { vault_.call("_write_secrets_file", file_, secrets_); };
  if (damaged_) return replace_damaged(file_, write);
  write();
}

}  // namespace orvalle::vault_store
