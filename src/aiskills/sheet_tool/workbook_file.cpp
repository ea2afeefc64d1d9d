#include "aiskills/sheet_tool/workbook_file.hpp"

#include <fcntl.h>

#include "support/errors.hpp"
#include "support/files.hpp"
#include "support/scope.hpp"

namespace orvalle::sheet_tool {
namespace {

[[noreturn]] void refuse(const Path& file) {
  throw OSError(format("not a regular file: {}", file));
}

bool is_regular(const Value& facts) {
  return library("stat").call("S_ISREG", facts.attr("st_mode")).as<bool>();
}

// A rename asks only the directory for permission, and would replace a write-protected workbook or
// a device as readily as any other file. The file is opened without waiting, should it have been
// replaced by a FIFO since it was looked at.
void require_writable(const Path& file) {
  refuse_special(file);
  const Value os = library("os");
  const Value descriptor = os.call("open", file, O_RDWR | O_NONBLOCK | O_NOCTTY);
  const Finally close([&] { os.call("close", descriptor); });
  if (!is_regular(os.call("fstat", descriptor))) refuse(file);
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

void refuse_special(const Path& file) {
  const Value facts = library("os").call("stat", file);
  const bool is_directory = library("stat").call("S_ISDIR", facts.attr("st_mode")).as<bool>();
  if (!is_regular(facts) && !is_directory) refuse(file);
}

host::SkillResult no_such_file(const Value& path) {
  return host::SkillResult::failure(format("File does not exist: {}", path));
}

void save(const Value& workbook, const Path& file) {
  if (file.exists()) require_writable(file);
  replace_file(file, [&](const Text& temporary) { workbook.call("save", temporary); });
}

Path save_new(const Value& workbook, const std::function<Path(std::size_t number)>& name) {
  return create_numbered_file(name,
                              [&](const Text& temporary) { workbook.call("save", temporary); });
}

}  // namespace orvalle::sheet_tool
