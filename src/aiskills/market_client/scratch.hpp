// The scratch folders in which an installation from the registry puts a skill together.
//
// A scratch folder is a directory ".new-" + a random part beside the skill directories. While it
// assembles the new skill there ("new") and sets the old one aside there ("old"), the installation
// holds an advisory lock (flock) on the folder itself. The system drops the lock when its holder is
// killed, so a folder whose lock can be had at once belongs to no live installation, and the next
// installation removes it. It keeps one that holds an old skill: that was never put back.
#pragma once

#include "support/path.hpp"

namespace orvalle::market_client {

// The entries of a scratch folder: the new skill as it is put together, and the old one.
inline constexpr const char* kAssembled = "new";
inline constexpr const char* kSetAside = "old";

class ScratchFolder {
 public:
  // A new, empty folder in `directory`, locked.
  static ScratchFolder claim(const Path& directory);

  const Path& path() const { return path_; }

  // The folder holds what must not be lost: release leaves it in place.
  void keep() { kept_ = true; }

  // Removes the folder, unless it is kept, and then gives up the lock.
  void release() const;

 private:
  ScratchFolder(Path path, Value lock) : path_(std::move(path)), lock_(std::move(lock)) {}

  Path path_;
  Value lock_;  // a descriptor of the folder, which holds the lock
  bool kept_ = false;
};

// Removes the scratch folders in `directory` that no installation uses and that hold nothing but
// part of a new skill. Never fails: what it cannot judge or remove stays.
void remove_abandoned_scratch(const Path& directory);

}  // namespace orvalle::market_client
