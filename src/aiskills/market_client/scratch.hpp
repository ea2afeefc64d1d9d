// The scratch folders in which an installation from the registry puts a skill together.
//
// A scratch folder is a directory ".new-" + a random part beside the skill directories. While it
// assembles the new skill there ("new") and sets the old one aside there ("old"), the installation
// holds an advisory lock (flock) on the folder itself. The system drops the lock when its holder is
// killed, so a folder whose lock can be had at once belongs to no live installation.
//
// Before anything is set aside in it, a folder gets its label ("label.json"): the JSON object
// {"slug": slug} of the skill whose folder, named by that slug beside the scratch folder, the
// installation replaces. An installation killed between setting the old skill aside and putting the
// new one in place leaves that folder missing; the next operation on the skill finds the old one
// through the label and puts it back. A folder made by a build that wrote no labels, or whose skill
// has a folder again, keeps its old skill: the next installation says where. It removes the other
// folders that no installation holds.
#pragma once

#include "support/path.hpp"

namespace orvalle::market_client {

// The entries of a scratch folder: the new skill as it is put together, the old one, the label.
inline constexpr const char* kAssembled = "new";
inline constexpr const char* kSetAside = "old";
inline constexpr const char* kLabel = "label.json";

class ScratchFolder {
 public:
  // A new folder in `directory`, locked, labelled for the skill `slug`.
  static ScratchFolder claim(const Path& directory, const Text& slug);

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

// When the skill `slug` has no folder in `directory`, puts back the old skill that a killed
// installation set aside for it there, and logs that. Only a folder that no installation holds is
// taken, no link is followed, and nothing that exists is replaced. An unsafe slug (see
// is_safe_slug) is left alone. Never fails: what it cannot put back stays where it is.
void restore_set_aside(const Path& directory, const Value& slug);

// The same for every skill in `directory`.
void restore_all_set_aside(const Path& directory);

// Removes the scratch folders in `directory` that no installation uses and that hold nothing but
// part of a new skill. Never fails: what it cannot judge or remove stays.
void remove_abandoned_scratch(const Path& directory);

}  // namespace orvalle::market_client
