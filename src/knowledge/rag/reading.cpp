#include "knowledge/rag/reading.hpp"

#include "host/logger.hpp"
#include "support/errors.hpp"
#include "support/json.hpp"

namespace orvalle::rag {

std::vector<Path> supported_files(const Path& directory) {
  const Value extensions = this_module().attr("SUPPORTED_EXTENSIONS");
  std::vector<Path> files;
  for (const Value& found : builtin("sorted")(directory.call("rglob", "*"))) {
    const Path entry(found);
    if (extensions.contains(entry.suffix().lower()) && entry.is_file()) files.push_back(entry);
  }
  return files;
}

// The file is opened by the path that was checked: left to the system, "link/../x" would lead to
// a neighbour of the link's target.
std::optional<Path> locate(const Path& directory, const Text& path) {
  const Path base = directory.normalized();
  const Path wanted = (directory / path).normalized();
  if (wanted.is_too_long() || !wanted.is_within(base)) return std::nullopt;
  const Path file = directory / wanted.call("relative_to", base);
  return file.exists() ? std::optional(file) : std::nullopt;
}

Text read_document(const Value& /*self*/, const Value& file_path) {
  try {
    const Path file(file_path);
    Text text = file.read_text("replace");
    if (file.suffix() == ".json") ignore_errors([&] { text = json::pretty(json::parse(text)); });
    return text;
  } catch (const Exception& error) {
    host::logger().warning(format("Failed to read file {}: {}", file_path, error));
    return "";
  }
}

}  // namespace orvalle::rag
