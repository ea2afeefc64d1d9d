// Numbers the distinct tokens, so that everything after tokenizing works on small integers.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "support/text.hpp"

namespace orvalle::rag {

using Term = std::uint32_t;  // 0, 1, 2, ... in the order of first sight

struct TermCount {
  Term term;
  std::size_t count;
};

// A query's terms in the order of first occurrence, with their counts.
class QueryTerms {
 public:
  void add(Term term) {
    const auto [position, is_first] = positions_.try_emplace(term, counts_.size());
    if (is_first) counts_.push_back({term, 0});
    ++counts_[position->second].count;
  }

  std::span<const TermCount> counts() const { return counts_; }
  std::vector<TermCount> take() && { return std::move(counts_); }

 private:
  std::vector<TermCount> counts_;
  std::unordered_map<Term, std::size_t> positions_;  // in `counts_`
};

// A document's terms in ascending order, each as often as it occurs. Most occur once, so this
// takes little more than half the room of a list of counts.
class TermBag {
 public:
  explicit TermBag(std::vector<Term> terms);

  // Calls `visit(term, count)` for each distinct term.
  template <class Visit>
  void for_each(Visit visit) const {
    for (std::size_t start = 0, stop = 0; start < terms_.size(); start = stop) {
      while (stop < terms_.size() && terms_[stop] == terms_[start]) ++stop;
      visit(terms_[start], stop - start);
    }
  }

 private:
  std::vector<Term> terms_;
};

// Pairs of ideographs make for very many short terms, so this is an open-addressed table over one
// string of spellings: a node for each term would outweigh the documents.
class Vocabulary {
 public:
  std::size_t size() const { return starts_.size() - 1; }

  // Learns those of the document's tokens that are new.
  TermBag learn(const CodePoints& document);

  // The query's terms in order of first occurrence. Unknown tokens are passed over.
  std::vector<TermCount> look_up(const CodePoints& query) const;

 private:
  static constexpr Term kNoTerm = UINT32_MAX;

  std::string_view spelling(Term term) const;
  std::size_t slot_of(std::string_view token) const;  // where it is, or else where it belongs
  Term intern(std::string_view token);
  void grow();

  std::string spellings_;
  std::vector<std::size_t> starts_{0};  // of each term's spelling, and the end of the last
  std::vector<Term> slots_ = std::vector<Term>(64, kNoTerm);  // a power of two, at most half full
};

}  // namespace orvalle::rag
