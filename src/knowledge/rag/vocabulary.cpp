#include "knowledge/rag/vocabulary.hpp"

#include "knowledge/rag/tokenizer.hpp"

namespace orvalle::rag {

TermCounts Vocabulary::learn(const CodePoints& document) {
  TermCounts counts;
  for_each_token(document, [&](std::string_view token) { tally(counts, intern(token)); });
  counts.shrink_to_fit();
  return counts;
}

TermCounts Vocabulary::look_up(const CodePoints& query) {
  TermCounts counts;
  for_each_token(query, [&](std::string_view token) {
    if (const Term term = slots_[slot_of(token)]; term != kNoTerm) tally(counts, term);
  });
  return counts;
}

std::string_view Vocabulary::spelling(Term term) const {
  return {spellings_.data() + starts_[term], starts_[term + 1] - starts_[term]};
}

std::size_t Vocabulary::slot_of(std::string_view token) const {
  const std::size_t mask = slots_.size() - 1;
  std::size_t slot = std::hash<std::string_view>()(token) & mask;
  while (slots_[slot] != kNoTerm && spelling(slots_[slot]) != token) slot = (slot + 1) & mask;
  return slot;
}

Term Vocabulary::intern(std::string_view token) {
  if (2 * size() >= slots_.size()) grow();
  Term& term = slots_[slot_of(token)];
  if (term == kNoTerm) {
    spellings_ += token;
    starts_.push_back(spellings_.size());
    last_position_.push_back(0);
    term = static_cast<Term>(size() - 1);
  }
  return term;
}

void Vocabulary::grow() {
  slots_.assign(2 * slots_.size(), kNoTerm);
  for (Term term = 0; term < size(); ++term) slots_[slot_of(spelling(term))] = term;
}

// A term remembers where it last stood in any list of counts. The list itself tells whether that
// is still true, so nothing has to be cleared between texts.
void Vocabulary::tally(TermCounts& counts, Term term) {
  std::uint32_t& position = last_position_[term];
  if (position < counts.size() && counts[position].term == term) {
    ++counts[position].count;
  } else {
    position = static_cast<std::uint32_t>(counts.size());
    counts.push_back({term, 1});
  }
}

}  // namespace orvalle::rag
