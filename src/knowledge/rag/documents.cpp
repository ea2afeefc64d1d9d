#include "knowledge/rag/documents.hpp"

#include "host/logger.hpp"
#include "knowledge/rag/chunk.hpp"
#include "knowledge/rag/reading.hpp"

namespace orvalle::rag {
namespace {

Path directory_of(const Value& self) { return Path(self.attr("kb_dir")); }
Map chunks_of(const Value& self) { return self.attr("_chunks").as<Map>(); }
Map texts_of(const Value& self) { return self.attr("_documents").as<Map>(); }

struct Document {
  Text path;
  Text text;
  Map chunks;
};

// Nothing for a blank text. The index is not touched, so a failure here loses nothing.
std::optional<Document> prepare(const Value& self, const Text& path, const Value& content) {
  Document document{path, content.or_else("").as<Text>()};
  if (document.text.strip().empty()) return std::nullopt;
  const Text file_name = Path(path).name();
  for (const Value& piece : self.call("_split_text", document.text)) {
    const Value chunk = make_chunk(path, file_name, piece, document.chunks.size());
    document.chunks.set(chunk.attr("chunk_id"), chunk);
  }
  return document;
}

void store(const Value& self, const Document& document) {
  texts_of(self).set(document.path, document.text);
  chunks_of(self).update(document.chunks);
}

// Empty, with a warning, when there is no such file in the knowledge base.
Value read_from_directory(const Value& self, const Text& path) {
  const Path directory = directory_of(self);
  if (const auto file = locate(directory, path)) return self.call("_read_file_content", *file);
  host::logger().warning(format("File does not exist: {}", directory / path));
  return "";
}

}  // namespace

void construct(const Value& self, const Value& kb_dir, const Value& chunk_size,
               const Value& overlap) {
  self.set_attr("kb_dir", Path(kb_dir.or_else("")));
  self.set_attr("chunk_size", chunk_size);
  self.set_attr("overlap", overlap);
  self.set_attr("_chunks", Map());
  self.set_attr("_documents", Map());
}

std::size_t build_index(const Value& self) {
  const Path directory = directory_of(self);
  if (!directory.exists()) {
    host::logger().warning(format("Knowledge base directory does not exist: {}", directory));
    return 0;
  }
  chunks_of(self).call("clear");
  texts_of(self).call("clear");
  for (const Path& file : supported_files(directory)) {
    const Text path = file.call("relative_to", directory).str();
    const Value content = self.call("_read_file_content", file);
    if (const auto document = prepare(self, path, content)) store(self, *document);
  }
  host::logger().info(
      format("Knowledge base index build completed: {} files, {} text chunks (dir={})",
             document_count(self), chunk_count(self), directory));
  return chunk_count(self);
}

bool add_document(const Value& self, const Text& path, const Value& content) {
  const auto document = prepare(self, path, content ? content : read_from_directory(self, path));
  if (!document) return false;
  self.call("remove_document", path);
  store(self, *document);
  host::logger().info(
      format("Document added to index: {} ({} chunks)", path, document->chunks.size()));
  return true;
}

std::size_t remove_document(const Value& self, const Text& path) {
  const Map chunks = chunks_of(self);
  std::size_t removed = 0;
  while (!chunks.pop(chunk_id(path, removed)).is_none()) ++removed;
  texts_of(self).pop(path);
  if (removed > 0) {
    host::logger().info(format("Document removed from index: {} ({} chunks)", path, removed));
  }
  return removed;
}

List list_documents(const Value& self) {
  const Map texts = texts_of(self);
  const Map entries;
  for (const auto& [id, chunk] : chunks_of(self).items()) {
    const Value path = chunk.attr("file_path");
    if (const std::optional<Value> entry = entries.find(path)) {
      entry->set("chunks", (*entry)["chunks"] + 1);
    } else {
      entries.set(path, Map{{"path", path},
                            {"name", chunk.attr("file_name")},
                            {"chunks", 1},
                            {"size", texts.get(path, "").size()}});
    }
  }
  return List::from(entries.call("values"));
}

std::size_t chunk_count(const Value& self) { return chunks_of(self).size(); }
std::size_t document_count(const Value& self) { return texts_of(self).size(); }

}  // namespace orvalle::rag
