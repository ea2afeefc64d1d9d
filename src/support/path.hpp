// Path: a pathlib.Path. Going through pathlib gives Python's errors, releases the GIL around system
// calls, and refuses a NUL instead of letting it shorten the path.
#pragma once

#include "support/text.hpp"

namespace orvalle {

class Path : public Value {
 public:
  explicit Path(const Value& location);  // a text or any path-like object
  static Path home();                    // looked up at each call

  friend Path operator/(const Path& base, const Value& more) { return base.joined(more); }

  Path parent() const;
  Text name() const;
  Text suffix() const;
  Path with_name(const Text& name) const;
  Path expand_user() const;
  Path resolve() const;     // absolute, with links followed; OSError if too long for the system
  Path normalized() const;  // absolute, with ".." removed by text alone

  // Whether this is `directory` or lies below it. Resolve or normalise both sides first. Takes time
  // that grows with the square of the number of parts: see is_too_long.
  bool is_within(const Path& directory) const;

  // Whether the system would refuse the path for its length alone, so that it names no file.
  bool is_too_long() const;

  bool exists() const;
  bool is_file() const;
  bool is_dir() const;
  bool is_symlink() const;
  std::vector<Path> children() const;  // in the directory's own order

  Bytes read_bytes() const;
  Text read_text(const char* errors = "strict") const;  // UTF-8, with universal newlines
  void make_directories() const;                        // an existing directory is no error
  void remove_file() const;                             // a missing file is no error
  void remove_tree() const;                             // a directory and all below it
  void rename_to(const Path& target) const;             // replaces the target

 private:
  Path(Unchecked, Value path) : Value(std::move(path)) {}
  static Path adopt(Value path) { return {Unchecked{}, std::move(path)}; }
  Path joined(const Value& more) const;
};

// Whether `name` names an entry of a directory and nothing else: it is not empty, "." or "..", and
// holds no separator of any platform and no NUL.
bool is_plain_file_name(const Text& name);

}  // namespace orvalle
