#include "knowledge/rag/inverted_index.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "support/errors.hpp"

namespace orvalle::rag {
namespace {

// A vector's length. The squares are summed with compensation, as by Python's sum(), so that two
// documents with the same weights for other terms tie instead of differing by a rounding error.
class Norm {
 public:
  void add(double weight) {
    const double square = weight * weight;
    const double next = sum_ + square;
    lost_ += (std::max(sum_, square) - next) + std::min(sum_, square);
    sum_ = next;
  }
  double value() const { return std::sqrt(sum_ + lost_); }

 private:
  double sum_ = 0;
  double lost_ = 0;
};

constexpr auto ranks_before = [](const Hit& a, const Hit& b) {
  return a.score != b.score ? a.score > b.score : a.document < b.document;
};

}  // namespace

// A counting sort: each group is filled from its end, which leaves `starts_` at its start.
InvertedIndex::InvertedIndex(std::span<const TermBag* const> documents, std::size_t corpus_size,
                             std::size_t vocabulary_size)
    : starts_(vocabulary_size + 1), frequencies_(vocabulary_size) {
  reserve_postings(documents);
  for (std::size_t frequency = 0; frequency <= documents.size(); ++frequency) {
    idf_by_frequency_.push_back(std::log((corpus_size + 1.0) / (frequency + 1.0)) + 1);
  }
  for (std::size_t document = 0; document < documents.size(); ++document) {
    Norm norm;
    documents[document]->for_each([&](Term term, std::size_t count) {
      norm.add(count * idf(term));
      while (count > 0) {
        const std::size_t part = std::min(count, Posting::kLargestCount);
        postings_[--starts_[term]] = {document, part};
        count -= part;
      }
    });
    norms_.push_back(norm.value());
  }
}

// Counts the frequencies, and sets `starts_` to the ends of the groups.
void InvertedIndex::reserve_postings(std::span<const TermBag* const> documents) {
  std::size_t total = 0;
  for (const TermBag* document : documents) {
    document->for_each([&](Term term, std::size_t count) {
      const std::size_t parts = (count - 1) / Posting::kLargestCount + 1;
      ++frequencies_[term];
      starts_[term] += parts;
      total += parts;
    });
  }
  if (documents.size() > Posting::kDocumentLimit || total > UINT32_MAX) {
    throw OverflowError("too much text for one index");
  }
  std::partial_sum(starts_.begin(), starts_.end(), starts_.begin());
  postings_.resize(total);
}

std::vector<Hit> InvertedIndex::rank(std::span<const TermCount> query, std::size_t limit) const {
  std::vector<double> products(norms_.size());
  Norm norm;
  for (const auto& [term, count] : query) {
    if (frequencies_[term] == 0) continue;
    const double rarity = idf(term);
    const double weight = count * rarity;
    norm.add(weight);
    for (const Posting posting : postings_of(term)) {
      products[posting.document()] += weight * (posting.count() * rarity);
    }
  }
  const double query_norm = norm.value();
  if (query_norm == 0) return {};

  std::vector<Hit> hits(products.size());
  for (std::size_t document = 0; document < hits.size(); ++document) {
    const double product = products[document];
    hits[document] = {document, product > 0 ? product / (query_norm * norms_[document]) : 0.0};
  }
  const auto cut = hits.begin() + std::min(limit, hits.size());
  std::partial_sort(hits.begin(), cut, hits.end(), ranks_before);
  return {hits.begin(), cut};
}

std::size_t InvertedIndex::terms_in_use() const {
  return frequencies_.size() - std::ranges::count(frequencies_, 0u);
}

std::span<const InvertedIndex::Posting> InvertedIndex::postings_of(Term term) const {
  return std::span(postings_).subspan(starts_[term], starts_[term + 1] - starts_[term]);
}

}  // namespace orvalle::rag
