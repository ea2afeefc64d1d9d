#include "knowledge/rag/inverted_index.hpp"

#include <cmath>
#include <limits>
#include <numeric>

#include "knowledge/rag/compensated_sum.hpp"
#include "support/errors.hpp"

namespace orvalle::rag {
namespace {

// A vector's length, from its weights.
class Norm {
 public:
  void add(double weight) { squares_.add(weight * weight); }
  double value() const { return std::sqrt(squares_.value()); }

 private:
  CompensatedSum squares_;
};

constexpr auto ranks_before = [](const Hit& a, const Hit& b) {
  return a.score != b.score ? a.score > b.score : a.document < b.document;
};

// The best of the hits offered, at most `limit` of them, in ranking order. Hits are offered in
// document order, so that a later one with an equal score goes behind.
class ShortList {
 public:
  explicit ShortList(std::size_t limit) : limit_(limit) { best_.reserve(limit + 1); }

  void offer(const Hit& hit) {
    if (full() && !ranks_before(hit, best_.back())) return;
    best_.insert(std::ranges::upper_bound(best_, hit, ranks_before), hit);
    if (best_.size() > limit_) best_.pop_back();
  }

  bool full() const { return best_.size() == limit_; }
  double least_score() const { return best_.back().score; }  // of a list that is full
  std::vector<Hit> take() && { return std::move(best_); }

 private:
  std::size_t limit_;
  std::vector<Hit> best_;
};

// The first document from `from` on whose product is above `bar` times its norm, or the end.
// Most fall short, so they are looked at four at a time, with one branch for the four.
std::size_t first_above(std::span<const double> products, std::span<const double> norms,
                        std::size_t from, double bar) {
  const auto above = [&](std::size_t document) {
    return products[document] > bar * norms[document];
  };
  std::size_t document = from;
  while (document + 4 <= products.size() &&
         !(above(document) | above(document + 1) | above(document + 2) | above(document + 3))) {
    document += 4;
  }
  while (document < products.size() && !above(document)) ++document;
  return document;
}

}  // namespace

// A counting sort: each group is filled from its end, which leaves `starts_` at its start. The
// documents come last first, so that each group lists them in ascending order. The large counts are
// kept aside apart from the loop, which then calls nothing that could change what it holds.
InvertedIndex::InvertedIndex(std::span<const TermBag* const> documents, std::size_t corpus_size,
                             std::size_t vocabulary_size)
    : starts_(vocabulary_size + 1), frequencies_(vocabulary_size), norms_(documents.size()) {
  reserve_postings(documents);
  for (std::size_t frequency = 0; frequency <= documents.size(); ++frequency) {
    idf_by_frequency_.push_back(std::log((corpus_size + 1.0) / (frequency + 1.0)) + 1);
  }
  for (std::size_t document = documents.size(); document-- > 0;) {
    Norm norm;
    bool has_large_counts = false;
    documents[document]->for_each([&](Term term, std::size_t count) {
      norm.add(count * idf(term));
      postings_[--starts_[term]] = {document, count};
      has_large_counts |= count >= Posting::kCountKeptAside;
    });
    norms_[document] = norm.value();
    if (has_large_counts) [[unlikely]]
      keep_large_counts(*documents[document]);
  }
  std::ranges::sort(large_counts_, {}, &LargeCount::posting);
}

// Keeps aside the large counts of the document whose postings were filed last, at which `starts_`
// still points.
void InvertedIndex::keep_large_counts(const TermBag& document) {
  document.for_each([&](Term term, std::size_t count) {
    if (count >= Posting::kCountKeptAside) large_counts_.push_back({starts_[term], count});
  });
}

// Counts the frequencies, and sets `starts_` to the ends of the groups.
void InvertedIndex::reserve_postings(std::span<const TermBag* const> documents) {
  std::size_t total = 0;
  for (const TermBag* document : documents) {
    document->for_each([&](Term term, std::size_t) {
      ++frequencies_[term];
      ++starts_[term];
      ++total;
    });
  }
  if (documents.size() > Posting::kDocumentLimit || total > UINT32_MAX) {
    throw OverflowError("too much text for one index");
  }
  std::partial_sum(starts_.begin(), starts_.end(), starts_.begin());
  postings_.resize(total);
}

std::vector<Hit> InvertedIndex::rank(std::span<const TermCount> counts, std::size_t limit) const {
  const Query query = query_of(counts);
  if (query.norm == 0) return {};
  limit = std::min(limit, norms_.size());
  return limit <= kFewHits ? best_few(query, limit) : best_of_all(query, limit);
}

InvertedIndex::Query InvertedIndex::query_of(std::span<const TermCount> counts) const {
  Query query;
  Norm norm;
  for (const auto& [term, count] : counts) {
    if (frequencies_[term] == 0) continue;
    const double rarity = idf(term);
    norm.add(count * rarity);
    query.terms.push_back({count * rarity, rarity, starts_[term], starts_[term + 1]});
  }
  query.norm = norm.value();
  return query;
}

// A document's product with the query is the sum, over the query's terms in the query's order, of
// the products of their weights. Calls `add(document, product)` for each, a term at a time.
template <class Add>
void InvertedIndex::for_each_product(const Query& query, Add add) const {
  for (const auto [weight, rarity, first, end] : query.terms) {
    for (std::size_t posting = first; posting < end; ++posting) {
      add(postings_[posting].document(), weight * (count_at(posting) * rarity));
    }
  }
}

// The products summed plainly, which is twice as fast as with compensation, and close enough to
// rule documents out. The sums are reached through a pointer held by value, so that the compiler
// knows that no addition changes it.
std::vector<double> InvertedIndex::rough_products(const Query& query) const {
  std::vector<double> products(norms_.size());
  for_each_product(query, [sums = products.data()](std::size_t document, double product) {
    sums[document] += product;
  });
  return products;
}

std::vector<double> InvertedIndex::exact_products(const Query& query) const {
  std::vector<double> products(norms_.size());
  std::vector<double> lost(norms_.size());
  const auto add = [sums = products.data(), lost = lost.data()](std::size_t document,
                                                                double product) {
    add_compensated(sums[document], lost[document], product);
  };
  for_each_product(query, add);
  for (std::size_t document = 0; document < products.size(); ++document) {
    products[document] += lost[document];
  }
  return products;
}

// The product of one document, for documents asked for in ascending order: `next` holds each
// term's first posting that may still be of one of them.
double InvertedIndex::exact_product(const Query& query, std::span<std::size_t> next,
                                    std::size_t document) const {
  CompensatedSum product;
  for (std::size_t at = 0; at < query.terms.size(); ++at) {
    const auto [weight, rarity, first, end] = query.terms[at];
    const auto postings = std::span(postings_).subspan(next[at], end - next[at]);
    const auto found = std::ranges::partition_point(
        postings, [&](Posting posting) { return posting.document() < document; });
    next[at] += found - postings.begin();
    if (found != postings.end() && found->document() == document) {
      product.add(weight * (count_at(next[at]) * rarity));
    }
  }
  return product.value();
}

double InvertedIndex::score(const Query& query, double product, std::size_t document) const {
  return product > 0 ? product / (query.norm * norms_[document]) : 0.0;
}

// Every document is scored and sorted.
std::vector<Hit> InvertedIndex::best_of_all(const Query& query, std::size_t limit) const {
  const std::vector<double> products = exact_products(query);
  std::vector<Hit> hits(norms_.size());
  for (std::size_t document = 0; document < hits.size(); ++document) {
    hits[document] = {document, score(query, products[document], document)};
  }
  const auto cut = hits.begin() + limit;
  std::partial_sort(hits.begin(), cut, hits.end(), ranks_before);
  return {hits.begin(), cut};
}

// The same ranking, from exact products of the few documents that plain sums cannot rule out.
//
// The documents pass in order beside a short list of the best by their rough scores. Once it is
// full, a document is let in only if a multiplication cannot rule it out, without the division of
// its score: its score is below the last one's when its product is below that score times the
// norms; until then every document that shares anything with the query is let in. Of those let in,
// the ones whose rough scores come close to the last in the final list are scored exactly. A
// document that is left out at either step ranks below all of a full list of others, by a margin
// far wider than the rounding errors of rough and exact scores: a plain sum of m terms is off by
// less than m units of its last place, and a score by a few more.
std::vector<Hit> InvertedIndex::best_few(const Query& query, std::size_t limit) const {
  if (limit == 0) return {};
  const std::vector<double> rough = rough_products(query);
  const double margin = 1 - 1e-9 - query.terms.size() * std::numeric_limits<double>::epsilon();
  std::vector<Hit> let_in;
  ShortList roughly(limit);
  double bar = 0;
  for (std::size_t document = first_above(rough, norms_, 0, bar); document < norms_.size();
       document = first_above(rough, norms_, document + 1, bar)) {
    let_in.push_back({document, score(query, rough[document], document)});
    roughly.offer(let_in.back());
    if (roughly.full()) bar = roughly.least_score() * query.norm * margin;
  }
  const double close = roughly.full() ? roughly.least_score() * margin : 0;
  std::vector<std::size_t> next;
  for (const QueryTerm& term : query.terms) next.push_back(term.first);
  ShortList best(limit);
  for (const auto [document, rough_score] : let_in) {
    if (rough_score < close) continue;
    best.offer({document, score(query, exact_product(query, next, document), document)});
  }
  // Short of the limit, every document that shares anything with the query is in the list: the
  // rest follow, with 0.
  std::vector<Hit> hits = std::move(best).take();
  for (std::size_t document = 0; document < norms_.size() && hits.size() < limit; ++document) {
    if (rough[document] == 0) hits.push_back({document, 0.0});
  }
  return hits;
}

std::size_t InvertedIndex::terms_in_use() const {
  return frequencies_.size() - std::ranges::count(frequencies_, 0u);
}

double InvertedIndex::large_count_at(std::size_t posting) const {
  return static_cast<double>(
      std::ranges::lower_bound(large_counts_, posting, {}, &LargeCount::posting)->count);
}

}  // namespace orvalle::rag
