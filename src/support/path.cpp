#include "support/path.hpp"

#include <cerrno>
#include <climits>

#include "support/errors.hpp"

namespace orvalle {

Path::Path(const Value& location) : Value(library("pathlib").call("Path", location)) {}
Path Path::home() { return adopt(library("pathlib").attr("Path").call("home")); }
Path Path::joined(const Value& more) const { return adopt(call("joinpath", more)); }

Path Path::parent() const { return adopt(attr("parent")); }
Text Path::name() const { return attr("name").as<Text>(); }
Text Path::suffix() const { return attr("suffix").as<Text>(); }
Path Path::with_name(const Text& name) const { return adopt(call("with_name", name)); }
Path Path::expand_user() const { return adopt(call("expanduser")); }
// pathlib looks up each leading part of the path in turn, so its time grows with the square of the
// length. A path that the system would refuse fails at once, with the error the system would give.
Path Path::resolve() const {
  if (is_too_long()) {
    const Value reason = library("os").call("strerror", ENAMETOOLONG);
    raise(builtin("OSError")(ENAMETOOLONG, reason, str()));
  }
  return adopt(call("resolve"));
}
Path Path::normalized() const { return Path(library("os.path").call("abspath", *this)); }

bool Path::is_within(const Path& directory) const {
  return call("is_relative_to", directory).as<bool>();
}

// Every character takes at least a byte, and the limit counts the final NUL.
bool Path::is_too_long() const { return str().size() >= PATH_MAX; }

bool Path::exists() const { return call("exists").as<bool>(); }
bool Path::is_file() const { return call("is_file").as<bool>(); }
bool Path::is_dir() const { return call("is_dir").as<bool>(); }
bool Path::is_symlink() const { return call("is_symlink").as<bool>(); }

std::vector<Path> Path::children() const {
  std::vector<Path> paths;
  for (const Value& child : call("iterdir")) paths.push_back(adopt(child));
  return paths;
}

Bytes Path::read_bytes() const { return call("read_bytes").as<Bytes>(); }

Text Path::read_text(const char* errors) const {
  return call("read_text", "encoding"_a = "utf-8", "errors"_a = errors).as<Text>();
}

void Path::make_directories() const { call("mkdir", "parents"_a = true, "exist_ok"_a = true); }
void Path::remove_file() const { call("unlink", "missing_ok"_a = true); }
void Path::remove_tree() const { library("shutil").call("rmtree", *this); }
void Path::rename_to(const Path& target) const { call("replace", target); }

bool is_plain_file_name(const Text& name) {
  const std::string bytes = name.utf8();
  return !bytes.empty() && bytes != "." && bytes != ".." &&
         bytes.find_first_of(std::string_view("/\\\0", 3)) == std::string::npos;
}

}  // namespace orvalle
