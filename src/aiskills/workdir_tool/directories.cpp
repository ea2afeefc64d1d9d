#include "aiskills/workdir_tool/directories.hpp"

#include "host/config.hpp"
#include "support/errors.hpp"
#include "support/unicode.hpp"

namespace orvalle::workdir_tool {
namespace {

constexpr std::int64_t kLongestName = 50;

Path created(Path directory) {
  directory.make_directories();
  return directory;
}

// The last segment of the path in canonical decimal form, so that "007" and "7" are one agent.
std::optional<Text> agent_number(const Text& agent_path) {
  try {
    return builtin("int")(agent_path.split("/").back()).str();
  } catch (const ValueError&) {
    return std::nullopt;
  }
}

Path shared_base() { return host::data_directory() / "workspace" / "shared"; }

Text safe_name(const Text& task_name) {
  const Text name = task_name.head(kLongestName);
  TextBuilder safe;
  name.code_points().visit([&](auto characters) {
    for (const char32_t c : characters) safe += unicode::is_alnum(c) || c == '-' ? c : U'_';
  });
  return safe.build();
}

}  // namespace

Path agent_userfiles_dir(const Value& agent_path) {
  const std::optional<Text> number = agent_number(text_or_empty(agent_path));
  const Path data = host::data_directory();
  const Path owner = number ? data / "agents" / *number : data;
  return created(owner / "workspace" / "userfiles");
}

Path create_task_shared_dir(const Text& task_id, const std::optional<Text>& task_name) {
  if (!is_plain_file_name(task_id)) throw ValueError(format("Invalid task id: {!r}", task_id));
  const bool named = task_name && !task_name->empty();
  return created(shared_base() / (named ? task_id + Text("_") + safe_name(*task_name) : task_id));
}

std::optional<Path> find_task_shared_dir(const Text& task_id) {
  const Path base = shared_base();
  if (!is_plain_file_name(task_id) || !base.exists()) return std::nullopt;
  const Text prefix = task_id + Text("_");
  for (const Path& entry : base.children()) {
    if (entry.name().starts_with(prefix) && entry.is_dir()) return entry;
  }
  if (const Path unnamed = base / task_id; unnamed.is_dir()) return unnamed;
  return std::nullopt;
}

}  // namespace orvalle::workdir_tool
