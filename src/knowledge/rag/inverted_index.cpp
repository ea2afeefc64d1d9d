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
  const Products products = products_of(query);
  if (products.query_norm == 0) return {};
  limit = std::min(limit, norms_.size());
  return limit <= kFewHits ? best_few(products, limit) : best_of_all(products, limit);
}

InvertedIndex::Products InvertedIndex::products_of(std::span<const TermCount> query) const {
  Products products{.by_document = std::vector<double>(norms_.size())};
  Norm norm;
  for (const auto& [term, count] : query) {
    if (frequencies_[term] == 0) continue;
    const double rarity = idf(term);
    const double weight = count * rarity;
    norm.add(weight);
    for (const Posting posting : postings_of(term)) {
      products.by_document[posting.document()] += weight * (posting.count() * rarity);
    }
  }
  products.query_norm = norm.value();
  return products;
}

double InvertedIndex::score(const Products& products, std::size_t document) const {
  const double product = products.by_document[document];
  return product > 0 ? product / (products.query_norm * norms_[document]) : 0.0;
}

// Every document is scored and sorted.
std::vector<Hit> InvertedIndex::best_of_all(const Products& products, std::size_t limit) const {
  std::vector<Hit> hits(norms_.size());
  for (std::size_t document = 0; document < hits.size(); ++document) {
    hits[document] = {document, score(products, document)};
  }
  const auto cut = hits.begin() + limit;
  std::partial_sort(hits.begin(), cut, hits.end(), ranks_before);
  return {hits.begin(), cut};
}

// The same ranking, kept in a short sorted list while the documents pass in order, so that a later
// one with an equal score goes behind. Once the list is full, a document needs its score, and the
// division that it takes, only if a multiplication cannot rule it out: its score is below the last
// one's when its product is below that score times the norms. The bar is lowered by far more than
// the rounding error of either side, so that no document is ruled out wrongly; until the list is
// full it is 0, which lets in every document that shares anything with the query.
std::vector<Hit> InvertedIndex::best_few(const Products& products, std::size_t limit) const {
  constexpr double kMargin = 1 - 1e-9;
  std::vector<Hit> best;
  if (limit == 0) return best;
  best.reserve(limit + 1);
  const double* const product = products.by_document.data();
  const double* const norm = norms_.data();
  double bar = 0;
  for (std::size_t document = 0; document < norms_.size(); ++document) {
    if (!(product[document] > bar * norm[document])) [[likely]]
      continue;
    const Hit hit{document, score(products, document)};
    if (hit.score == 0) continue;  // ranks as a document that shares nothing with the query
    if (best.size() == limit && !ranks_before(hit, best.back())) continue;
    best.insert(std::ranges::upper_bound(best, hit, ranks_before), hit);
    if (best.size() > limit) best.pop_back();
    if (best.size() == limit) bar = best.back().score * products.query_norm * kMargin;
  }
  // Short of the limit, every document that scores above 0 is in the list: the rest follow.
  for (std::size_t document = 0; document < norms_.size() && best.size() < limit; ++document) {
    if (score(products, document) == 0) best.push_back({document, 0.0});
  }
  return best;
}

std::size_t InvertedIndex::terms_in_use() const {
  return frequencies_.size() - std::ranges::count(frequencies_, 0u);
}

std::span<const InvertedIndex::Posting> InvertedIndex::postings_of(Term term) const {
  return std::span(postings_).subspan(starts_[term], starts_[term + 1] - starts_[term]);
}

}  // namespace orvalle::rag
