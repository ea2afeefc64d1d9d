#include "support/files.hpp"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <utility>

#include "support/errors.hpp"
#include "support/json.hpp"
#include "support/scope.hpp"
#include "support/system.hpp"

namespace orvalle {
namespace {

// A temporary file's name stays a Text. pathlib interns each part of a path and Python 3.12 never
// frees an interned string, so a Path would leak a little with every write.
struct Temporary {
  Text name;
  Value descriptor;  // the one that created the file, open for writing
};

using Fill = std::function<void(const Temporary&)>;
using Commit = std::function<void(const Text& temporary)>;

constexpr int kOwnerOnly = 0600;
constexpr int kByUmask = 0666;

std::optional<int> permissions_of(const Path& file) {
  if (!file.is_file()) return std::nullopt;
  return file.call("stat").attr("st_mode").as<int>() & 07777;
}

std::optional<int> mode_for(const Path& target, Access access) {
  return access == Access::keep ? permissions_of(target) : kOwnerOnly;
}

std::optional<int> mode_for_new(Access access) {
  return access == Access::keep ? std::nullopt : std::optional<int>(kOwnerOnly);
}

// Errors name the target: the temporary file means nothing to the caller.
Value create_exclusively(const Text& temporary, int mode, const Path& target) {
  try {
    return library("os").call("open", temporary, O_WRONLY | O_CREAT | O_EXCL, mode);
  } catch (const OSError& error) {
    error.value().set_attr("filename", target.str());
    throw;
  }
}

// What a file system says when it cannot sync a directory at all, rather than that it failed to.
bool is_refusal(const OSError& error) {
  const auto code = error.value().attr("errno").as<std::optional<int>>();
  return code == EINVAL || code == ENOTSUP || code == EOPNOTSUPP || code == EBADF || code == EROFS;
}

// A rename or a link changes only the directory, and is on the disk only once that is synced.
void sync_directory(const Path& directory) {
  const Value os = library("os");
  Value descriptor;
  try {
    descriptor = os.call("open", directory, O_RDONLY | O_DIRECTORY);
  } catch (const OSError&) {
    return;  // one that we may enter but not read, for one
  }
  const Finally close([&] { os.call("close", descriptor); });
  try {
    os.call("fsync", descriptor);
  } catch (const OSError& error) {
    if (!is_refusal(error)) throw;
  }
}

void rename(const Text& file, const Path& name) { library("os").call("replace", file, name); }

// A name beside the files of `directory` that nobody else will pick: `prefix`, a random part and
// `suffix`.
Text scratch_name(const Path& directory, const char* prefix, const char* suffix) {
  const Text name = format("{}{}{}", prefix, library("os").call("urandom", 8).call("hex"), suffix);
  return library("os.path").call("join", directory, name).as<Text>();
}

void sync_file(const Text& file) {
  const Value os = library("os");
  const Value descriptor = os.call("open", file, O_RDONLY);
  const Finally close([&] { os.call("close", descriptor); });
  os.call("fsync", descriptor);
}

// False if the name is taken or there are no hard links: FAT and Android refuse them, each with an
// error of its own, and Python on Android may lack os.link altogether.
bool try_link(const Value& file, const Value& name) {
  const Value link = library("os").attr("link", None);
  if (link.is_none()) return false;
  try {
    link(file, name);
    return true;
  } catch (const OSError&) {
    return false;
  }
}

// `failure` again, saying that undoing the change failed as well; `then` may say what is where.
[[noreturn]] void raise_with(const OSError& failure, const char* what, const OSError& undoing,
                             const Text& then = "") {
  const Value error = failure.value();
  const Value reason = error.attr("strerror").or_else(error.str());
  const Text text = format("{}, and {} ({}){}", reason, what, undoing.value(), then);
  Value combined = builtin("OSError")(error.attr("errno"), text);
  combined.set_attr("__cause__", undoing.value());
  raise(combined);
}

// Copies `file` to the new name `copy`, with its mode and times.
void copy_aside(const Path& file, const Text& copy) {
  library("os").call("close", create_exclusively(copy, kOwnerOnly, file));
  try {
    library("shutil").call("copy2", file, copy);
  } catch (const BaseException&) {
    remove_temporary(copy);
    throw;
  }
}

// What stood at a name before a new file took it. It keeps a second name until the new file's name
// is on the disk, so that it can be put back if that fails: a hard link, so that the old file comes
// back as it was, with its mode, owner and times; where there are no hard links, a copy with the
// same mode and times.
class Displaced {
 public:
  // Keeps the file that is at `target` now, if there is one, under a name that begins with
  // `prefix`.
  Displaced(Path target, const char* prefix) : target_(std::move(target)) {
    if (!library("os.path").call("lexists", target_).as<bool>()) return;
    const Text kept = scratch_name(target_.parent(), prefix, ".old");
    if (try_link(target_, kept)) {
      kept_ = kept;
    } else if (target_.is_file()) {  // not a directory, nor one that has gone: the rename decides
      copy_aside(target_, kept);
      kept_ = kept;
      copied_ = true;
    }
  }

  // Nothing stood at `target`.
  static Displaced nothing_at(Path target) { return Displaced(std::move(target)); }

  // Drops the second name once the new file is in place, or when it never got there.
  ~Displaced() {
    if (kept_) run_cleanup([&] { ignore_errors([&] { remove_temporary(*kept_); }); });
  }

  Displaced(const Displaced&) = delete;
  Displaced& operator=(const Displaced&) = delete;

  // Syncs the directory that now names the new file at the target, or undoes the change.
  void settle() {
    try {
      sync_directory(target_.parent());
    } catch (const OSError& failure) {
      undo(failure);
      throw;
    }
  }

 private:
  explicit Displaced(Path target) : target_(std::move(target)) {}

  // After `failure` to make the new file's name durable: puts the old file back, or removes the
  // new one if there was none. When that fails too, throws `failure` saying so, with the old file
  // left where it is kept.
  void undo(const OSError& failure) {
    if (!kept_) {
      try {
        target_.remove_file();
      } catch (const OSError& error) {
        raise_with(failure, "the new file could not be removed", error);
      }
      return;
    }
    try {
      if (copied_) sync_file(*kept_);
      rename(*kept_, target_);
    } catch (const OSError& error) {
      const Text kept = *std::exchange(kept_, std::nullopt);
      raise_with(failure, "the old file could not be put back", error,
                 format("; it is kept as {!r}", kept));
    }
    kept_.reset();
    ignore_errors([&] { sync_directory(target_.parent()); });  // the old name is durable again
  }

  Path target_;
  std::optional<Text> kept_;
  bool copied_ = false;
};

// Fills and syncs a temporary file beside `target`, and has `commit` put it in place.
void stage(const Path& target, std::optional<int> mode, const char* prefix, const Fill& fill,
           const Commit& commit) {
  const Value os = library("os");
  const Text file = scratch_name(target.parent(), prefix, ".tmp");
  const Temporary temporary{
      .name = file, .descriptor = create_exclusively(file, mode ? kOwnerOnly : kByUmask, target)};
  const Finally clean_up([&] {
    os.call("close", temporary.descriptor);
    remove_temporary(temporary.name);
  });
  fill(temporary);
  if (mode) os.call("fchmod", temporary.descriptor, *mode);
  os.call("fsync", temporary.descriptor);
  commit(temporary.name);
}

void replace(const Path& target, std::optional<int> mode, const char* prefix, const Fill& fill) {
  const Path file = target.is_symlink() ? target.resolve() : target;
  stage(file, mode, prefix, fill, [&](const Text& temporary) {
    Displaced old(file, prefix);
    rename(temporary, file);
    old.settle();
  });
}

Fill by_name(const std::function<void(const Text&)>& fill) {
  return [&fill](const Temporary& file) { fill(file.name); };
}

Fill writer_of(const Bytes& content) {
  return [&content](const Temporary& file) {
    const Value stream = builtin("open")(file.descriptor, "wb", "closefd"_a = false);
    with(stream, [&](const Value& entered) { entered.call("write", content); });
  };
}

// A rename replaces what it finds, so rivals take turns under a lock on the directory. Unlike a
// lock file or an empty placeholder, that leaves nothing behind when its holder is killed.
bool rename_unless_taken(const Text& file, const Path& name) {
  const auto is_taken = [&] { return library("os.path").call("lexists", name).as<bool>(); };
  if (is_taken()) return false;

  const Value os = library("os");
  const Value directory = os.call("open", name.parent(), O_RDONLY);
  const Finally unlock([&] { os.call("close", directory); });
  library("fcntl").call("flock", directory, LOCK_EX);
  if (is_taken()) return false;
  rename(file, name);
  return true;
}

// Gives the temporary file the name, unless something has it.
bool claim(const Text& file, const Path& name) {
  return try_link(file, name) || rename_unless_taken(file, name);
}

}  // namespace

void remove_temporary(const Text& file) {
  try {
    library("os").call("unlink", file);
  } catch (const FileNotFoundError&) {
  }
}

void replace_file(const Path& target, const std::function<void(const Text&)>& fill, Access access) {
  replace(target, mode_for(target, access), ".", by_name(fill));
}

void write_file(const Path& target, const Bytes& content, Access access, const char* prefix) {
  replace(target, mode_for(target, access), prefix, writer_of(content));
}

void copy_file(const Path& source, const Path& target, const char* prefix) {
  replace(target, permissions_of(source), prefix, [&](const Temporary& temporary) {
    library("shutil").call("copy2", source, temporary.name);
  });
}

bool create_file(const Path& target, const Bytes& content, Access access) {
  bool created = false;
  stage(target, mode_for_new(access), ".", writer_of(content), [&](const Text& temporary) {
    created = claim(temporary, target);
    if (created) Displaced::nothing_at(target).settle();
  });
  return created;
}

Path create_numbered_file(const std::function<Path(std::size_t number)>& name,
                          const std::function<void(const Text&)>& fill, Access access) {
  std::optional<Path> taken;
  stage(name(0), mode_for_new(access), ".", by_name(fill), [&](const Text& temporary) {
    for (std::size_t number = 0; !taken.has_value(); ++number) {
      const Path candidate = name(number);
      if (claim(temporary, candidate)) taken.emplace(candidate);
    }
    Displaced::nothing_at(*taken).settle();
  });
  return *taken;
}

Path set_aside(const Path& damaged) {
  const Value random = library("secrets").call("token_hex", 6);
  const Path kept = damaged.with_name(
      format("{}.corrupt-{}-{}", damaged.name(), local_time("%Y%m%d_%H%M%S"), random));
  damaged.rename_to(kept);
  return kept;
}

void replace_damaged(const Path& damaged, const std::function<void()>& write) {
  const Path kept = set_aside(damaged);
  try {
    write();
  } catch (const BaseException&) {
    ignore_errors([&] { kept.rename_to(damaged); });
    throw;
  }
}

Value read_json(const Path& path) { return json::parse(path.read_text()); }

void write_json(const Path& target, const Value& value, Access access) {
  write_file(target, json::pretty(value).encode(), access);
}

}  // namespace orvalle
