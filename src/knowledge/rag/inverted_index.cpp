#include "knowledge/rag/inverted_index.hpp"

#include <algorithm>
#include <cmath>

namespace orvalle::rag {
namespace {

// A vector's length. The squares are summed with compensation, as by Python's sum(), so that two
// documents with the same weights in another order tie instead of differing by a rounding error.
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

InvertedIndex::InvertedIndex(std::span<const TermCounts* const> documents, std::size_t corpus_size,
                             std::size_t vocabulary_size) {
  for (std::size_t frequency = 0; frequency <= documents.size(); ++frequency) {
    idf_.push_back(std::log((corpus_size + 1.0) / (frequency + 1.0)) + 1);
  }

  std::vector<std::uint32_t> frequencies(vocabulary_size);
  for (const TermCounts* counts : documents) {
    for (const auto& [term, count] : *counts) ++frequencies[term];
  }

  // A counting sort. Each group is filled from its end, which leaves `starts_` at its start.
  std::size_t total = 0;
  starts_.reserve(vocabulary_size + 1);
  for (const std::uint32_t frequency : frequencies) {
    starts_.push_back(total += frequency);
    if (frequency > 0) ++terms_in_use_;
  }
  starts_.push_back(total);
  postings_.resize(total);
  norms_.resize(documents.size());
  for (auto document = static_cast<std::uint32_t>(documents.size()); document-- > 0;) {
    Norm norm;
    for (const auto& [term, count] : *documents[document]) {
      postings_[--starts_[term]] = {document, count};
      norm.add(count * idf_[frequencies[term]]);
    }
    norms_[document] = norm.value();
  }
}

std::vector<Hit> InvertedIndex::rank(const TermCounts& query, std::size_t limit) const {
  std::vector<double> products(norms_.size());
  Norm norm;
  for (const auto& [term, wanted] : query) {
    const std::span<const Posting> postings = postings_of(term);
    if (postings.empty()) continue;
    const double idf = idf_[postings.size()];
    const double weight = wanted * idf;
    norm.add(weight);
    for (const auto& [document, count] : postings) products[document] += weight * (count * idf);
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

std::span<const InvertedIndex::Posting> InvertedIndex::postings_of(Term term) const {
  return std::span(postings_).subspan(starts_[term], starts_[term + 1] - starts_[term]);
}

}  // namespace orvalle::rag
