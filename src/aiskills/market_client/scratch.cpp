#include "aiskills/market_client/scratch.hpp"

#include <fcntl.h>
#include <sys/file.h>

#include "host/logger.hpp"
#include "support/errors.hpp"
#include "support/scope.hpp"

namespace orvalle::market_client {
namespace {

constexpr const char* kPrefix = ".new-";

// A clean-up of another installation can take a folder between its making and its locking. Each
// such clean-up takes only folders that exist before it starts, so a second attempt all but always
// succeeds; the bound is only there so that a fault of the system cannot turn into a hang.
constexpr int kAttempts = 8;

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

// Whether a scratch folder's entries show part of a new skill, and nothing of anyone else's.
bool holds_only_debris(const Value& entries) {
  for (const Value& entry : entries) {
    if (entry != kAssembled) return false;
  }
  return true;
}

void remove_if_abandoned(const Path& folder) {
  const Value lock = try_lock(folder);
  if (lock.is_none()) return;
  const Finally unlock([&] { library("os").call("close", lock); });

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

ScratchFolder ScratchFolder::claim(const Path& directory) {
  const Value tempfile = library("tempfile");
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    Path path(tempfile.call("mkdtemp", "prefix"_a = kPrefix, "dir"_a = directory));
    Value lock = try_lock(path);
    if (!lock.is_none()) return {std::move(path), std::move(lock)};
  }
  throw RuntimeError(format("Cannot lock a scratch folder in {}", directory));
}

void ScratchFolder::release() const {
  if (!kept_) ignore_errors([&] { path_.remove_tree(); });
  library("os").call("close", lock_);
}

void remove_abandoned_scratch(const Path& directory) {
  ignore_errors([&] {
    for (const Path& entry : directory.children()) {
      if (entry.name().starts_with(kPrefix)) ignore_errors([&] { remove_if_abandoned(entry); });
    }
  });
}

}  // namespace orvalle::market_client
