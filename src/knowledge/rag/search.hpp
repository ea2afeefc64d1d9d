// Searching the chunks.
//
// The map `_chunks` is the truth. The index is a cache of it that belongs to the instance without
// being one of its attributes. It is made again by the first search after the map, one of its
// chunks or their class has changed, or a chunk has been given a new class or dict, whoever did
// it; for the last, each search looks at every chunk. It is made again by every search when a chunk
// is of a kind whose content the cache cannot watch. It serves only while `_compute_tfidf` and
// `_tokenize` are the module's own: a search ranks with the instance's `_tokenize`, so one that the
// class, a subclass or the instance has put in its place tokenizes every chunk at every search.
#pragma once

#include "support/containers.hpp"

namespace orvalle::rag {

// Copies of the best chunks, with their scores. `top_k` cuts the ranking like the end of a slice.
List search(const Value& self, const Value& query, std::optional<std::int64_t> top_k);

// The score of each (id, text) pair by its id, best first. Of a repeated id the last text counts.
// The texts are tokenized by the `_tokenize` of the module's KnowledgeRAG, as it is at the call.
Map score_documents(const Value& query, const Value& documents);

}  // namespace orvalle::rag
