#include "aiskills/market_client/scratch.hpp"

#include <fcntl.h>
#include <sys/file.h>

#include "aiskills/market_client/client.hpp"
#include "host/logger.hpp"
#include "support/errors.hpp"
#include "support/json.hpp"
#include "support/scope.hpp"

namespace orvalle::market_client {
namespace {

constexpr const char* kPrefix = ".new-";

// A clean-up or a put-back of another operation can take a folder between its making and its
// locking. Each takes only folders that exist before it starts, so a second attempt all but always
// succeeds; the bound is only there so that a fault of the system cannot turn into a hang.
constexpr int kAttempts = 8;

// Far more than any label takes: a longer file is no label.
constexpr int kLabelLimit = 4096;

// Opens the folder at `path` itself, never through a link, and locks it without waiting. None
// when it is locked already, or when `path` no longer names the folder that was opened.
Value try_lock(const Path& path) {
  const Value os = library("os");
  Value descriptor;
  try {
    descriptor = os.call("open", path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
  } catch (const OSError&) {  // gone, a link, or no directory
    return None;
  }
  bool locked = false;
  const Finally close_unless_locked([&] {
    if (!locked) os.call("close", descriptor);
  });
  try {
    library("fcntl").call("flock", descriptor, LOCK_EX | LOCK_NB);
    const Value opened = os.call("fstat", descriptor);
    locked = library("os.path").call("samestat", opened, os.call("lstat", path)).as<bool>();
  } catch (const FileNotFoundError&) {  // removed since it was opened
  } catch (const OSError& error) {
    if (!error.matches(builtin("BlockingIOError"))) throw;
  }
  return locked ? descriptor : Value();
}

bool has_mode(const Value& status, const char* test) {
  return library("stat").call(test, status.attr("st_mode")).as<bool>();
}

// What `name` in the folder of the descriptor is itself, links included; None when it is absent.
Value status_in(const Value& folder, const Text& name) {
  try {
    return library("os").call("lstat", name, "dir_fd"_a = folder);
  } catch (const FileNotFoundError&) {
    return None;
  }
}

// Written through the folder's own descriptor into a name that nothing can hold yet, and synced,
// so that the label is on the disk before the rename that makes it matter.
void write_label(const Value& folder, const Text& slug) {
  const Value os = library("os");
  const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW;
  const Value file = os.call("open", kLabel, flags, 0600, "dir_fd"_a = folder);
  const Finally close([&] { os.call("close", file); });
  const Value stream = builtin("open")(file, "wb", "closefd"_a = false);
  const Bytes content = json::dump(Map{{"slug", slug}}).encode();
  with(stream, [&](const Value& entered) { entered.call("write", content); });
  os.call("fsync", file);
}

// The slug that the folder's label names. None when there is no label (an older build wrote none),
// or when it is a link, no plain file, or damaged. Opening does not wait, should it be a pipe.
std::optional<Text> label_of(const Value& folder) {
  const Value os = library("os");
  Value file;
  try {
    file = os.call("open", kLabel, O_RDONLY | O_NOFOLLOW | O_NONBLOCK, "dir_fd"_a = folder);
  } catch (const OSError&) {
    return std::nullopt;
  }
  const Finally close([&] { os.call("close", file); });
  try {
    if (!has_mode(os.call("fstat", file), "S_ISREG")) return std::nullopt;
    const Value label = json::parse(os.call("read", file, kLabelLimit));
    const Value slug = label.is<Map>() ? label.get("slug") : Value();
    if (slug.is<Text>()) return slug.as<Text>();
  } catch (const Exception&) {  // not UTF-8, not JSON, or too deep
  }
  return std::nullopt;
}

// Whether a scratch folder's entries show part of a new skill, and nothing of anyone else's.
bool holds_only_debris(const Value& entries) {
  for (const Value& entry : entries) {
    if (entry != kAssembled && entry != kLabel) return false;
  }
  return true;
}

// Calls `visit(folder, lock)` for each scratch folder in `directory` that no installation holds,
// with the folder locked, until `visit` returns true. A failure passes over that folder.
template <class Each>
void for_each_unheld(const Path& directory, Each visit) {
  for (const Path& folder : directory.children()) {
    if (!folder.name().starts_with(kPrefix)) continue;
    bool done = false;
    ignore_errors([&] {
      const Value lock = try_lock(folder);
      if (lock.is_none()) return;
      const Finally unlock([&] { library("os").call("close", lock); });
      done = visit(folder, lock);
    });
    if (done) return;
  }
}

// Puts back the old skill kept in the locked `folder`, when its label names `wanted` (or any safe
// slug, without one) and the skill has no folder. The old skill goes back beside the scratch
// folder, which is where it came from. Returns whether it did.
bool restore_from(const Path& folder, const Value& lock, const std::optional<Text>& wanted) {
  const std::optional<Text> slug = label_of(lock);
  if (!slug || !is_safe_slug(*slug) || (wanted && *slug != *wanted)) return false;
  const Value aside = status_in(lock, kSetAside);
  if (aside.is_none() || !has_mode(aside, "S_ISDIR")) return false;
  // A directory can be renamed over nothing but an empty one: should something appear there after
  // this look, the rename fails, or replaces an empty directory and loses nothing.
  const Text back = Text("../") + *slug;
  if (!status_in(lock, back).is_none()) return false;
  const Value os = library("os");
  os.call("rename", kSetAside, back, "src_dir_fd"_a = lock, "dst_dir_fd"_a = lock);

  host::logger().warning(
      format("An unfinished installation set a skill aside in {}; it is put back into {}",
             folder / kSetAside, folder.parent() / *slug));
  if (holds_only_debris(os.call("listdir", lock))) folder.remove_tree();
  return true;
}

void restore_in(const Path& directory, const std::optional<Text>& wanted) {
  for_each_unheld(directory, [&](const Path& folder, const Value& lock) {
    return restore_from(folder, lock, wanted) && wanted;
  });
}

// Removes the locked `folder` when it holds nothing but part of a new skill.
void remove_if_abandoned(const Path& folder, const Value& lock) {
  const Value entries = library("os").call("listdir", lock);
  if (entries.contains(kSetAside)) {
    host::logger().warning(
        format("An unfinished installation set a skill aside in {}; it is kept there",
               folder / kSetAside));
  } else if (holds_only_debris(entries)) {
    folder.remove_tree();  // removes links below it, never what they point to
  }
}

}  // namespace

ScratchFolder ScratchFolder::claim(const Path& directory, const Text& slug) {
  const Value tempfile = library("tempfile");
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    Path path(tempfile.call("mkdtemp", "prefix"_a = kPrefix, "dir"_a = directory));
    Value lock = try_lock(path);
    if (lock.is_none()) continue;
    ScratchFolder folder(std::move(path), std::move(lock));
    try {
      write_label(folder.lock_, slug);
    } catch (const BaseException&) {
      folder.release();
      throw;
    }
    return folder;
  }
  throw RuntimeError(format("Cannot lock a scratch folder in {}", directory));
}

void ScratchFolder::release() const {
  if (!kept_) ignore_errors([&] { path_.remove_tree(); });
  library("os").call("close", lock_);
}

void restore_set_aside(const Path& directory, const Value& slug) {
  ignore_errors([&] {
    if (!is_safe_slug(slug)) return;
    if (library("os.path").call("lexists", directory / slug).as<bool>()) return;
    restore_in(directory, slug.as<Text>());
  });
}

void restore_all_set_aside(const Path& directory) {
  ignore_errors([&] { restore_in(directory, std::nullopt); });
}

void remove_abandoned_scratch(const Path& directory) {
  ignore_errors([&] {
    for_each_unheld(directory, [](const Path& folder, const Value& lock) {
      remove_if_abandoned(folder, lock);
      return false;
    });
  });
}

}  // namespace orvalle::market_client
