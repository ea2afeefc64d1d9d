#include "knowledge/rag/chunk.hpp"

#include "support/module.hpp"

namespace orvalle::rag {
namespace {

constexpr std::int64_t kShownCharacters = 2000;
constexpr int kShownDecimals = 4;

}  // namespace

Text chunk_id(const Text& document, std::size_t index) {
  return format("{}#chunk_{}", document, index);
}

Value make_chunk(const Text& document, const Text& file_name, const Value& content,
                 std::size_t index) {
  return this_module().call("KnowledgeChunk", chunk_id(document, index), document, file_name,
                            content, index);
}

Value copy_with_score(const Value& chunk, const Value& score) {
  return this_module().call("KnowledgeChunk", chunk.attr("chunk_id"), chunk.attr("file_path"),
                            chunk.attr("file_name"), chunk.attr("content"),
                            chunk.attr("chunk_index"), score);
}

Map chunk_to_dict(const Value& self) {
  return {{"chunk_id", self.attr("chunk_id")},
          {"file_path", self.attr("file_path")},
          {"file_name", self.attr("file_name")},
          {"content", self.attr("content").slice(0, kShownCharacters)},
          {"chunk_index", self.attr("chunk_index")},
          {"score", builtin("round")(self.attr("score"), kShownDecimals)}};
}

}  // namespace orvalle::rag
