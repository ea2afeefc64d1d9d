// TF-IDF cosine ranking over a fixed set of documents.
//
// A term weighs its count times idf = ln((N + 1) / (df + 1)) + 1. One more document changes N, and
// with it every weight and every norm, so an index is never updated: it is made anew from the
// documents' term counts, in time linear in their total length.
#pragma once

#include <span>

#include "knowledge/rag/vocabulary.hpp"

namespace orvalle::rag {

struct Hit {
  std::size_t document;  // its position among the documents
  double score;
};

class InvertedIndex {
 public:
  InvertedIndex() = default;

  // `corpus_size` is the N of the formula; every term is less than `vocabulary_size`.
  InvertedIndex(std::span<const TermCounts* const> documents, std::size_t corpus_size,
                std::size_t vocabulary_size);

  // The best `limit` documents, equal scores in document order. Those that share nothing with the
  // query rank too, with 0, unless no document shares anything with it.
  std::vector<Hit> rank(const TermCounts& query, std::size_t limit) const;

  std::size_t terms_in_use() const { return terms_in_use_; }

 private:
  struct Posting {
    std::uint32_t document;
    std::uint32_t count;
  };

  std::span<const Posting> postings_of(Term term) const;

  std::vector<Posting> postings_;    // grouped by term, and in document order within a group
  std::vector<std::size_t> starts_;  // of each term's group, and the end of the last
  std::vector<double> idf_;          // by document frequency
  std::vector<double> norms_;        // by document
  std::size_t terms_in_use_ = 0;
};

}  // namespace orvalle::rag
