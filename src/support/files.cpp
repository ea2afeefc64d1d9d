#include "support/files.hpp"

#include <fcntl.h>

#include "support/errors.hpp"
#include "support/json.hpp"
#include "support/scope.hpp"

namespace orvalle {
namespace {

constexpr int kOwnerOnly = 0600;
constexpr int kByUmask = 0666;

std::optional<int> permissions_of(const Path& file) {
  if (!file.is_file()) return std::nullopt;
  return file.call("stat").attr("st_mode").as<int>() & 07777;
}

// Errors name the target: the temporary file means nothing to the caller.
Value create_exclusively(const Path& temporary, int mode, const Path& target) {
  try {
    return library("os").call("open", temporary, O_WRONLY | O_CREAT | O_EXCL, mode);
  } catch (const OSError& error) {
    error.value().set_attr("filename", target.str());
    throw;
  }
}

// Fills and syncs a temporary file beside `target`, then has `commit` put it in place.
void stage(const Path& target, Access access, const std::function<void(const Path&)>& fill,
           const std::function<void(const Path&)>& commit) {
  const Value os = library("os");
  const Path temporary = target.parent() / format(".{}.tmp", os.call("urandom", 8).call("hex"));
  const std::optional<int> mode = access == Access::keep ? permissions_of(target) : kOwnerOnly;

  const Value descriptor = create_exclusively(temporary, mode ? kOwnerOnly : kByUmask, target);
  const Finally clean_up([&] {
    os.call("close", descriptor);
    temporary.remove_file();
  });
  fill(temporary);
  if (mode) os.call("fchmod", descriptor, *mode);
  os.call("fsync", descriptor);
  commit(temporary);
}

auto writer_of(const Bytes& content) {
  return [&content](const Path& file) { file.call("write_bytes", content); };
}

}  // namespace

void replace_file(const Path& target, const std::function<void(const Path&)>& fill, Access access) {
  const Path file = target.is_symlink() ? target.resolve() : target;
  stage(file, access, fill, [&](const Path& temporary) { temporary.rename_to(file); });
}

void write_file(const Path& target, const Bytes& content, Access access) {
  replace_file(target, writer_of(content), access);
}

bool create_file(const Path& target, const Bytes& content, Access access) {
  try {
    stage(target, access, writer_of(content),
          [&](const Path& temporary) { library("os").call("link", temporary, target); });
    return true;
  } catch (const OSError& error) {
    if (!error.matches(builtin("FileExistsError"))) throw;
    return false;
  }
}

Value read_json(const Path& path) { return json::parse(path.read_text()); }

void write_json(const Path& target, const Value& value, Access access) {
  write_file(target, json::pretty(value).encode(), access);
}

}  // namespace orvalle
