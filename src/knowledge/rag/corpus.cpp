#include "knowledge/rag/corpus.hpp"

namespace orvalle::rag {

// A vocabulary never forgets, so it is started afresh once most of its terms have gone out of use.
void Corpus::assign(std::span<const Text> texts, std::size_t corpus_size) {
  reindex(texts, corpus_size);
  if (2 * index_.terms_in_use() >= vocabulary_.size()) return;
  *this = {};
  reindex(texts, corpus_size);
}

std::vector<Hit> Corpus::rank(const Text& query, std::size_t limit) const {
  return index_.rank(vocabulary_.look_up(query.code_points()), limit);
}

void Corpus::reindex(std::span<const Text> texts, std::size_t corpus_size) {
  index_ = {};  // before its successor is made, so that there are never two
  auto known = std::exchange(bags_, {});
  bags_.reserve(texts.size());
  std::vector<const TermBag*> documents;
  for (const Text& text : texts) {
    auto node = known.extract(text);
    auto entry = node ? bags_.insert(std::move(node)).position : bags_.find(text);
    if (entry == bags_.end()) {
      entry = bags_.emplace(text, vocabulary_.learn(text.code_points())).first;
    }
    documents.push_back(&entry->second);
  }
  index_ = InvertedIndex(documents, corpus_size, vocabulary_.size());
}

}  // namespace orvalle::rag
