// A workbook on disk: how the skills name it, find it and write it.
#pragma once

#include <functional>

#include "host/skill.hpp"
#include "support/path.hpp"

namespace orvalle::sheet_tool {

// The parameters by which a model names an existing workbook and one of its sheets.
host::SkillParameter path_parameter();
host::SkillParameter sheet_parameter();

// Absolute, with "~" expanded and links followed.
inline Path locate(const Value& path) { return Path(path).expand_user().resolve(); }

// OSError for a FIFO, a device or a socket, which could hold up the call or act on the device once
// opened. A directory passes: opening it fails with an error of its own.
void refuse_special(const Path& file);

// `path` as the caller wrote it.
host::SkillResult no_such_file(const Value& path);

// Writes the whole workbook or, on failure, leaves `file` as it was. An existing `file` must be a
// regular file that the caller may write.
void save(const Value& workbook, const Path& file);

// Writes the whole workbook under the first of `name(0)`, `name(1)`, ... that nothing has, never in
// place of a file, also when another process saves there at the same time. Returns the name taken.
Path save_new(const Value& workbook, const std::function<Path(std::size_t number)>& name);

}  // namespace orvalle::sheet_tool
