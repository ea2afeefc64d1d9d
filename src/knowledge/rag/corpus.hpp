// A searchable set of texts that is cheap to replace with a similar set: only the texts that it has
// not seen before are tokenized.
#pragma once

#include <unordered_map>

#include "knowledge/rag/inverted_index.hpp"

namespace orvalle::rag {

// It runs no Python code, so no other thread or callback can find it half changed. For that, the
// texts must be plain strings: a subclass could bring its own __hash__.
class Corpus {
 public:
  // `corpus_size` is as for InvertedIndex.
  void assign(std::span<const Text> texts, std::size_t corpus_size);

  std::vector<Hit> rank(const Text& query, std::size_t limit) const;

 private:
  void reindex(std::span<const Text> texts, std::size_t corpus_size);

  Vocabulary vocabulary_;
  std::unordered_map<Text, TermBag, ValueHash> bags_;
  InvertedIndex index_;
};

}  // namespace orvalle::rag
