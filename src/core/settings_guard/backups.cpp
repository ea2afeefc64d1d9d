#include "core/settings_guard/backups.hpp"

#include <map>

#include "core/settings_guard/config_file.hpp"
#include "support/errors.hpp"
#include "support/files.hpp"
#include "support/module.hpp"
#include "support/scope.hpp"
#include "support/system.hpp"

namespace orvalle::settings_guard {
namespace {

// `_cleanup_old_backups` takes no argument, so for the length of that call this attribute of the
// guard names the copy that it must spare.
constexpr const char* kFreshBackup = "_fresh_backup";

bool is_backup(const Path& entry) {
  return entry.name().starts_with("config_") && entry.suffix() == ".json" && entry.is_file();
}

Path unused_name(const Path& directory) {
  const Text pattern = this_module().attr("BACKUP_NAME_PATTERN").as<Text>();
  const Text stamp = local_time("%Y%m%d_%H%M%S");
  Path candidate = directory / format(pattern, "datetime"_a = stamp);
  for (int number = 1; candidate.exists() || candidate.is_symlink(); ++number) {
    candidate = directory / format("config_{}_{}.json", stamp, number);
  }
  return candidate;
}

}  // namespace

Text back_up(const Value& self) {
  const Path source = config_file(self);
  if (!source.exists()) {
    throw FileNotFoundError(format("ConfigurationFiledoes not exist: {}", source));
  }
  const Path directory = backup_directory(self);
  directory.make_directories();
  const Path copy = unused_name(directory);
  copy_file(source, copy);

  const Value attributes = builtin("vars")(self);
  attributes.set(kFreshBackup, copy);
  const Finally forget([&] { attributes.call("pop", kFreshBackup, None); });
  self.call("_cleanup_old_backups");
  return copy.str();
}

void prune_backups(const Value& self) {
  const auto most = this_module().attr("MAX_BACKUPS").as<std::size_t>();
  const Value fresh = self.attr(kFreshBackup, None);
  std::size_t kept = fresh.is_none() ? 0 : 1;
  for (const Value& backup : self.call("_get_sorted_backups")) {
    if (backup == fresh || ++kept <= most) continue;
    try {
      Path(backup).remove_file();
    } catch (const OSError&) {
    }
  }
}

std::vector<Path> sorted_backups(const Value& self) {
  const Path directory = backup_directory(self);
  if (!directory.exists()) return {};

  std::multimap<double, Path, std::greater<>> by_time;
  for (const Path& entry : directory.children()) {
    if (is_backup(entry)) by_time.emplace(entry.call("stat").attr("st_mtime").to_float(), entry);
  }
  std::vector<Path> backups;
  for (const auto& [time, backup] : by_time) backups.push_back(backup);
  return backups;
}

List list_backups(const Value& self) {
  List entries;
  for (const Value& backup : self.call("_get_sorted_backups")) {
    const Path file(backup);
    const Value status = file.call("stat");
    entries.append(Map{{"filename", file.name()},
                       {"path", file.str()},
                       {"size_bytes", status.attr("st_size")},
                       {"modified_at", iso_time(status.attr("st_mtime").to_float())}});
  }
  return entries;
}

}  // namespace orvalle::settings_guard
