// The documents that a KnowledgeRAG holds.
//
// `_documents` maps a document's path to its text, and `_chunks` maps the ids of its chunks, which
// are numbered from 0 without a gap, to their records. The order of `_chunks` breaks ties.
#pragma once

#include "support/containers.hpp"
#include "support/text.hpp"

namespace orvalle::rag {

// Reads nothing, and takes `kb_dir` as it is: "~" is not expanded.
void construct(const Value& self, const Value& kb_dir, const Value& chunk_size,
               const Value& overlap);

// Replaces everything with the directory's files, unless the directory is missing. Gives the
// number of chunks.
std::size_t build_index(const Value& self);

// Adds or replaces one document. Without `content` it is read from `path`, which must then lie in
// the knowledge base; with it, the path is only a name.
bool add_document(const Value& self, const Text& path, const Value& content);

// Gives the number of chunks removed.
std::size_t remove_document(const Value& self, const Text& path);

List list_documents(const Value& self);
std::size_t chunk_count(const Value& self);
std::size_t document_count(const Value& self);

}  // namespace orvalle::rag
