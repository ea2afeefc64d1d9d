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

// Whether the text of the path alone leads where the system went. The two part only where a ".."
// meets a link: the system goes up from the link's target.
bool same_place(const Path& reached, const Path& named) {
  bool same = false;
  ignore_errors([&] { same = reached == named.resolve(); });  // a loop of links, for one
  return same;
}

// The file is the joined path as it stands, which the system resolves: "gone/../x" names nothing
// when there is no "gone", and "link/../x" a neighbour of the link's target. A link may lead out
// of the directory, as in a build, but a ".." that climbs out through one may not.
std::optional<Path> locate(const Path& directory, const Text& path) {
  const Path file = directory / path;
  if (file.is_too_long()) return std::nullopt;
  const Path named = file.normalized();
  if (!named.is_within(directory.normalized()) || !file.exists()) return std::nullopt;
  const Path reached = file.resolve();
  if (reached.is_within(directory.resolve()) || same_place(reached, named)) return file;
  return std::nullopt;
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
