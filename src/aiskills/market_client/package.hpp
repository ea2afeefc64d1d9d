// A skill as the registry serves it. It is fetched whole before anything on disk changes, so a
// failed download leaves neither half a skill nor a hole where the old one was.
#pragma once

#include <variant>

#include "support/path.hpp"
#include "support/task.hpp"

namespace orvalle::market_client {

inline constexpr const char* kSkillFileName = "SKILL.md";

struct Package {
  struct File {
    Text path;  // relative, and never leading out of the skill's directory
    Text content;
  };

  Value version;  // what the metadata calls these files, if anything
  std::vector<File> files;
};

// Why the registry gave no package. A failure to reach it is an exception instead.
struct Unavailable {
  Text reason;
};

using Download = std::variant<Package, Unavailable>;

Task<Download> download(Value slug);

// Makes `directory` hold the package's files and nothing else. On failure it is as it was, unless
// the old skill, once set aside, cannot be put back: then the log says where it is kept. When the
// process is killed in between, the next operation on the skill puts it back (see scratch.hpp).
void unpack(const Package& package, const Path& directory);

}  // namespace orvalle::market_client
