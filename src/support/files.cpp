#include "support/files.hpp"

#include <fcntl.h>
#include <sys/file.h>

#include "support/errors.hpp"
#include "support/json.hpp"
#include "support/scope.hpp"

namespace orvalle {
namespace {

// A temporary file's name stays a Text. pathlib interns each part of a path and Python 3.12 never
// frees an interned string, so a Path would leak a little with every write.
using Step = std::function<void(const Text& temporary)>;

constexpr int kOwnerOnly = 0600;
constexpr int kByUmask = 0666;

std::optional<int> permissions_of(const Path& file) {
  if (!file.is_file()) return std::nullopt;
  return file.call("stat").attr("st_mode").as<int>() & 07777;
}

std::optional<int> mode_for(const Path& target, Access access) {
  return access == Access::keep ? permissions_of(target) : kOwnerOnly;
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

void rename(const Text& file, const Path& name) { library("os").call("replace", file, name); }

// Fills and syncs a temporary file beside `target`, then has `commit` put it in place.
void stage(const Path& target, std::optional<int> mode, const char* prefix, const Step& fill,
           const Step& commit) {
  const Value os = library("os");
  const Text name = format("{}{}.tmp", prefix, os.call("urandom", 8).call("hex"));
  const Text temporary = library("os.path").call("join", target.parent(), name).as<Text>();

  const Value descriptor = create_exclusively(temporary, mode ? kOwnerOnly : kByUmask, target);
  const Finally clean_up([&] {
    os.call("close", descriptor);
    remove_temporary(temporary);
  });
  fill(temporary);
  if (mode) os.call("fchmod", descriptor, *mode);
  os.call("fsync", descriptor);
  commit(temporary);
}

void replace(const Path& target, std::optional<int> mode, const char* prefix, const Step& fill) {
  const Path file = target.is_symlink() ? target.resolve() : target;
  stage(file, mode, prefix, fill, [&](const Text& temporary) { rename(temporary, file); });
}

auto writer_of(const Bytes& content) {
  return [&content](const Text& file) {
    with(builtin("open")(file, "wb"), [&](const Value& stream) { stream.call("write", content); });
  };
}

// False if the name is taken or there are no hard links: FAT and Android refuse them, each with an
// error of its own, and Python on Android may lack os.link altogether.
bool try_link(const Text& file, const Path& name) {
  const Value link = library("os").attr("link", None);
  if (link.is_none()) return false;
  try {
    link(file, name);
    return true;
  } catch (const OSError&) {
    return false;
  }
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

}  // namespace

void remove_temporary(const Text& file) {
  try {
    library("os").call("unlink", file);
  } catch (const FileNotFoundError&) {
  }
}

void replace_file(const Path& target, const Step& fill, Access access) {
  replace(target, mode_for(target, access), ".", fill);
}

void write_file(const Path& target, const Bytes& content, Access access, const char* prefix) {
  replace(target, mode_for(target, access), prefix, writer_of(content));
}

void copy_file(const Path& source, const Path& target, const char* prefix) {
  replace(target, permissions_of(source), prefix,
          [&](const Text& temporary) { library("shutil").call("copy2", source, temporary); });
}

bool create_file(const Path& target, const Bytes& content, Access access) {
  bool created = false;
  stage(target, mode_for(target, access), ".", writer_of(content), [&](const Text& temporary) {
    created = try_link(temporary, target) || rename_unless_taken(temporary, target);
  });
  return created;
}

Value read_json(const Path& path) { return json::parse(path.read_text()); }

void write_json(const Path& target, const Value& value, Access access) {
  write_file(target, json::pretty(value).encode(), access);
}

}  // namespace orvalle
