// Numbers the distinct tokens, so that everything after tokenizing works on small integers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/text.hpp"

namespace orvalle::rag {

using Term = std::uint32_t;  // 0, 1, 2, ... in the order of first sight

struct TermCount {
  Term term;
  std::uint32_t count;
};

// The distinct terms of one text, in order of first occurrence.
using TermCounts = std::vector<TermCount>;

// Pairs of ideographs make for very many short terms, so this is an open-addressed table over one
// string of spellings: a node for each term would outweigh the documents.
class Vocabulary {
 public:
  std::size_t size() const { return starts_.size() - 1; }

  // Counts a document's tokens, and learns those that are new.
  TermCounts learn(const CodePoints& document);

  // Counts a query's tokens, and passes over those that are unknown.
  TermCounts look_up(const CodePoints& query);

 private:
  static constexpr Term kNoTerm = UINT32_MAX;

  std::string_view spelling(Term term) const;
  std::size_t slot_of(std::string_view token) const;  // where it is, or else where it belongs
  Term intern(std::string_view token);
  void grow();
  void tally(TermCounts& counts, Term term);

  std::string spellings_;
  std::vector<std::size_t> starts_{0};  // of each term's spelling, and the end of the last
  std::vector<Term> slots_ = std::vector<Term>(64, kNoTerm);  // a power of two, at most half full
  std::vector<std::uint32_t> last_position_;                  // by term; see tally
};

}  // namespace orvalle::rag
