// KnowledgeChunk, the record of one piece of a document.
#pragma once

#include "support/containers.hpp"
#include "support/text.hpp"

namespace orvalle::rag {

// The number follows the last "#chunk_", so chunks of different documents never share an id.
Text chunk_id(const Text& document, std::size_t index);

Value make_chunk(const Text& document, const Text& file_name, const Value& content,
                 std::size_t index);

Value copy_with_score(const Value& chunk, const Value& score);

// With the content cut short and the score rounded, for display.
Map chunk_to_dict(const Value& self);

}  // namespace orvalle::rag
