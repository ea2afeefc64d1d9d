// Searching the chunks.
//
// The map `_chunks` is the truth. The index is a cache of it, kept in the attribute `_index` and
// brought up to date by the first search after the map has changed, whoever changed it.
#pragma once

#include "support/containers.hpp"

namespace orvalle::rag {

// Copies of the best chunks, with their scores. `top_k` cuts the ranking like the end of a slice.
List search(const Value& self, const Value& query, std::optional<std::int64_t> top_k);

// The score of each (id, text) pair by its id, best first. Of a repeated id the last text counts.
Map score_documents(const Value& query, const Value& documents);

// What `copy` and `pickle` take of an instance: everything but the cache.
Map state_without_index(const Value& self);

}  // namespace orvalle::rag
