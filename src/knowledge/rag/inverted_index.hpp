// TF-IDF cosine ranking over a fixed set of documents.
//
// A term weighs its count times idf = ln((N + 1) / (df + 1)) + 1. One more document changes N, and
// with it every weight and every norm, so an index is never updated: it is made anew from the
// documents' terms, in time linear in their total length.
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
  // Raises OverflowError beyond 16 million documents or 4 billion postings.
  InvertedIndex(std::span<const TermBag* const> documents, std::size_t corpus_size,
                std::size_t vocabulary_size);

  // The best `limit` documents, equal scores in document order. Those that share nothing with the
  // query rank too, with 0, unless no document shares anything with it.
  std::vector<Hit> rank(std::span<const TermCount> query, std::size_t limit) const;

  std::size_t terms_in_use() const;

 private:
  // A count too large for its 8 bits is spread over several postings, whose products add up.
  // Not bit-fields: the compiler writes those by reading them first, at a cache miss apiece.
  class Posting {
   public:
    static constexpr std::size_t kDocumentLimit = 1 << 24;
    static constexpr std::size_t kLargestCount = 0xFF;

    Posting() = default;
    Posting(std::size_t document, std::size_t count) : bits_(document << 8 | count) {}
    std::uint32_t document() const { return bits_ >> 8; }
    std::uint32_t count() const { return bits_ & kLargestCount; }

   private:
    std::uint32_t bits_;
  };

  // The query's product with each document, and its norm.
  struct Products {
    std::vector<double> by_document;
    double query_norm = 0;
  };
  // Up to this limit, the best are kept in a short list instead of sorting every score.
  static constexpr std::size_t kFewHits = 64;

  void reserve_postings(std::span<const TermBag* const> documents);
  Products products_of(std::span<const TermCount> query) const;
  double score(const Products& products, std::size_t document) const;
  std::vector<Hit> best_of_all(const Products& products, std::size_t limit) const;
  std::vector<Hit> best_few(const Products& products, std::size_t limit) const;
  std::span<const Posting> postings_of(Term term) const;
  double idf(Term term) const { return idf_by_frequency_[frequencies_[term]]; }

  std::vector<Posting> postings_;           // grouped by term
  std::vector<std::uint32_t> starts_;       // of each term's group, and the end of the last
  std::vector<std::uint32_t> frequencies_;  // by term: the number of documents that hold it
  std::vector<double> idf_by_frequency_;
  std::vector<double> norms_;  // by document
};

}  // namespace orvalle::rag
