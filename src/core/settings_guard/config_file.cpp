#include "core/settings_guard/config_file.hpp"

#include "support/errors.hpp"
#include "support/files.hpp"
#include "support/json.hpp"

namespace orvalle::settings_guard {
namespace {

constexpr const char* kTemporaryPrefix = "config_";

Path absolute(const Value& location) { return Path(location).expand_user().resolve(); }

Map not_saved(const Value& errors) { return {{"ok", false}, {"errors", errors}}; }
Map not_restored(const Text& error) { return {{"ok", false}, {"error", error}}; }

Map write_failure(const Exception& error) {
  return not_saved(List{format("Write failed: {}", error)});
}

}  // namespace

void construct(const Value& self, const Value& config_file_path, const Value& backup_dir) {
  const Path file = absolute(config_file_path);
  self.set_attr("_config_file", file);
  self.set_attr("_backup_dir", backup_dir ? absolute(backup_dir) : file.parent() / "backups");
}

Path config_file(const Value& self) { return Path(self.attr("_config_file")); }
Path backup_directory(const Value& self) { return Path(self.attr("_backup_dir")); }

Map safe_save(const Value& self, const Value& config) {
  Value backup_path = "";
  try {
    if (config_file(self).exists()) backup_path = self.call("backup");
  } catch (const OSError& error) {
    return not_saved(List{format("backupFailed: {}", error)});
  }

  if (const Value verdict = self.call("validate", config); !verdict[0]) {
    return not_saved(verdict[1]);
  }

  try {
    self.call("_atomic_write", config);
  } catch (const OSError& error) {
    return write_failure(error);
  } catch (const TypeError& error) {
    return write_failure(error);
  } catch (const ValueError& error) {
    return write_failure(error);
  }
  return {{"ok", true}, {"backup_path", backup_path}};
}

void write_config(const Value& self, const Value& config) {
  const Path file = config_file(self);
  file.parent().make_directories();
  write_file(file, json::pretty(config).encode(), Access::owner_only, kTemporaryPrefix);
}

Map restore_latest(const Value& self) {
  const Value backups = self.call("_get_sorted_backups");
  if (!backups) return not_restored("No usable backup file");
  const Path newest(backups[0]);
  try {
    copy_file(newest, config_file(self), kTemporaryPrefix);
  } catch (const OSError& error) {
    return not_restored(format("RecoveryFailed: {}", error));
  }
  return {{"ok", true}, {"restored_from", newest.str()}};
}

}  // namespace orvalle::settings_guard
