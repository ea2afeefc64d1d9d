// TF-IDF cosine ranking over a fixed set of documents.
//
// A term weighs its count times idf = ln((N + 1) / (df + 1)) + 1. One more document changes N, and
// with it every weight and every norm, so an index is never updated: it is made anew from the
// documents' terms, in time linear in their total length.
//
// A score is the query's product with the document over the two norms. Products and norms are sums
// taken as Python's sum() takes them (compensated_sum.hpp): a product over the query's terms in the
// query's order, a norm over the document's terms in the order of their numbers, which such a sum
// leaves all but immaterial. So documents whose weights are the same in another order tie.
#pragma once

#include <algorithm>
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
  // A count too large for its 8 bits is kept aside, by the posting's position, as a product is
  // taken of the whole count. Not bit-fields: the compiler writes those by reading them first, at a
  // cache miss apiece.
  class Posting {
   public:
    static constexpr std::size_t kDocumentLimit = 1 << 24;
    static constexpr std::size_t kCountKeptAside = 0xFF;

    Posting() = default;
    Posting(std::size_t document, std::size_t count)
        : bits_(document << 8 | std::min(count, kCountKeptAside)) {}
    std::uint32_t document() const { return bits_ >> 8; }
    std::uint32_t count() const { return bits_ & kCountKeptAside; }

   private:
    std::uint32_t bits_;
  };

  struct LargeCount {
    std::uint32_t posting;  // its position
    std::size_t count;      // 255 or more
  };

  // A term of the query that some document holds, and its postings, which list the documents in
  // ascending order.
  struct QueryTerm {
    double weight;  // its count in the query times its idf
    double rarity;  // its idf
    std::size_t first;
    std::size_t end;
  };
  struct Query {
    std::vector<QueryTerm> terms;  // in the query's order
    double norm = 0;
  };

  // Up to this limit, the best are kept in a short list instead of sorting every score.
  static constexpr std::size_t kFewHits = 64;

  void reserve_postings(std::span<const TermBag* const> documents);
  void keep_large_counts(const TermBag& document);
  Query query_of(std::span<const TermCount> counts) const;
  template <class Add>
  void for_each_product(const Query& query, Add add) const;
  std::vector<double> rough_products(const Query& query) const;
  std::vector<double> exact_products(const Query& query) const;
  double exact_product(const Query& query, std::span<std::size_t> next, std::size_t document) const;
  double score(const Query& query, double product, std::size_t document) const;
  std::vector<Hit> best_of_all(const Query& query, std::size_t limit) const;
  std::vector<Hit> best_few(const Query& query, std::size_t limit) const;
  // As a float, which is how it is multiplied.
  double count_at(std::size_t posting) const {
    const std::uint32_t count = postings_[posting].count();
    return count < Posting::kCountKeptAside ? count : large_count_at(posting);
  }
  double large_count_at(std::size_t posting) const;
  double idf(Term term) const { return idf_by_frequency_[frequencies_[term]]; }

  std::vector<Posting> postings_;           // grouped by term
  std::vector<LargeCount> large_counts_;    // by position
  std::vector<std::uint32_t> starts_;       // of each term's group, and the end of the last
  std::vector<std::uint32_t> frequencies_;  // by term: the number of documents that hold it
  std::vector<double> idf_by_frequency_;
  std::vector<double> norms_;  // by document
};

}  // namespace orvalle::rag
