// Whole-file replacement that a crash, a kill, a full disk or a power loss cannot leave half done.
//
// The new content goes into a temporary file beside the target, is synced, and is renamed over it;
// then the directory is synced, so that the new name is on the disk as well as the new bytes. On
// failure the old file stays and the temporary one is removed. A target that is a symbolic link
// stays one: the file it points to is replaced. The target's directory must exist.
//
// A directory that cannot be opened or that its file system will not sync is no failure: the name
// is then as durable as that file system makes it.
//
// The rule for every writer here: a write that raises has changed nothing. That holds also when
// the last step, the sync of the directory, fails (an I/O error, say) after the new file is in
// place: the change is undone before the error is raised. The old file is put back, and a file
// that did not exist before is removed again, so that what a caller reports as failed is what the
// file still holds. To that end the file being replaced keeps a second name beside it,
// "<prefix><random>.old", from just before the rename until the directory is synced: a hard link,
// which brings the old file back as it was, or, where there are no hard links, a copy with its
// content, mode and times. (A kill can leave that name behind, as it can a temporary file.) If the
// undoing fails too, the error says so after the failure's own text, and nothing is lost: the old
// file then stays under its second name, which the error gives. A rival that finds a name taken by
// create_file may read that file before a failed sync removes it again.
#pragma once

#include <functional>

#include "support/path.hpp"

namespace orvalle {

enum class Access {
  keep,        // the permission bits of the file being replaced; the umask decides for a new file
  owner_only,  // 0600 from before the first byte
};

// `fill` writes the content to the path that it is given, which exists and is empty.
void replace_file(const Path& target, const std::function<void(const Text&)>& fill,
                  Access access = Access::keep);

// The temporary file's name is `prefix`, a random part and ".tmp". The bytes go through the
// descriptor that created it: the name is never opened again, so nothing can be slipped in there.
void write_file(const Path& target, const Bytes& content, Access access = Access::keep,
                const char* prefix = ".");

// The copy gets the permission bits and the times of `source`.
void copy_file(const Path& source, const Path& target, const char* prefix = ".");

// Like write_file, but never replaces: false when `target` already exists. Of several threads or
// processes that race for one name exactly one wins, also on a file system without hard links.
bool create_file(const Path& target, const Bytes& content, Access access = Access::keep);

// Like create_file, with the content written by `fill` as for replace_file, once, under the first
// of `name(0)`, `name(1)`, ... that is free. The names lie in one directory. Returns the one taken.
Path create_numbered_file(const std::function<Path(std::size_t number)>& name,
                          const std::function<void(const Text&)>& fill,
                          Access access = Access::keep);

// Renames a file that could not be read to "<name>.corrupt-<local time>-<random>" beside it and
// returns that name, so that what is left of it can still be rescued, and a copy set aside before
// keeps its own name.
Path set_aside(const Path& damaged);

// Removes the file, if it is there, without making a Path of its random name; see files.cpp.
void remove_temporary(const Text& file);

// Has `write` replace a file that could not be read, with that file first set aside as by
// set_aside. If `write` fails, the damaged file is put back, so that it is never lost.
void replace_damaged(const Path& damaged, const std::function<void()>& write);

Value read_json(const Path& path);

// UTF-8, indented by 2, with no final line break.
void write_json(const Path& target, const Value& value, Access access = Access::keep);

}  // namespace orvalle
