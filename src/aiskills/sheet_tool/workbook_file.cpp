#include "aiskills/sheet_tool/workbook_file.hpp"

#include "support/errors.hpp"
#include "support/files.hpp"

namespace orvalle::sheet_tool {
namespace {

// A rename asks only the directory for permission, and would replace a write-protected workbook or
// a device as readily as any other file.
void require_writable(const Path& file) {
  file.call("open", "r+b").call("close");
  if (!file.is_file()) throw OSError(format("not a regular file: {}", file));
}

}  // namespace

host::SkillParameter path_parameter() {
  return {.name = "path", .type = "string", .description = "Excel File path", .required = true};
}

host::SkillParameter sheet_parameter() {
  return {.name = "sheet",
          .type = "string",
          .description = "Worksheet name (empty=first)",
          .fallback = ""};
}

host::SkillResult no_such_file(const Value& path) {
  return host::SkillResult::failure(format("File does not exist: {}", path));
}

void save(const Value& workbook, const Path& file) {
  if (file.exists()) require_writable(file);
  replace_file(file, [&](const Text& temporary) { workbook.call("save", temporary); });
}

}  // namespace orvalle::sheet_tool
