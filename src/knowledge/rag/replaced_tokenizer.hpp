// Ranking with a tokenizer that the class, a subclass or an instance has put in place of the
// module's own.
//
// Its tokens may be any hashable objects, told apart as the keys of a dict are. Nothing says that
// it gives the same tokens twice, so every ranking asks it again for those of every text, in the
// order in which scoring needs them: the query first, then each document in turn, and none of them
// when the query has no tokens.
#pragma once

#include <span>

#include "support/containers.hpp"

namespace orvalle::rag {

// The ids and scores of the best `limit` of the (id, text) `documents`, equal scores in filing
// order. A repeated id is filed where it first came, with the tokens of its last text; the number
// of documents in the idf counts every pair.
std::vector<Entry> rank_with_tokenizer(const Value& tokenize, const Value& query,
                                       std::span<const Entry> documents, std::size_t limit);

}  // namespace orvalle::rag
