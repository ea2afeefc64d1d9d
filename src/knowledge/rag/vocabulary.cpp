#include "knowledge/rag/vocabulary.hpp"

#include <algorithm>

#include "knowledge/rag/tokenizer.hpp"

namespace orvalle::rag {

TermBag::TermBag(std::vector<Term> terms) : terms_(std::move(terms)) {
  std::ranges::sort(terms_);
  terms_.shrink_to_fit();
}

TermBag Vocabulary::learn(const CodePoints& document) {
  std::vector<Term> terms;
  for_each_token(document, [&](std::string_view token) { terms.push_back(intern(token)); });
  return TermBag(std::move(terms));
}

std::vector<TermCount> Vocabulary::look_up(const CodePoints& query) const {
  QueryTerms terms;
  for_each_token(query, [&](std::string_view token) {
    if (const Term term = slots_[slot_of(token)]; term != kNoTerm) terms.add(term);
  });
  return std::move(terms).take();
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
    term = static_cast<Term>(size() - 1);
  }
  return term;
}

void Vocabulary::grow() {
  slots_.assign(2 * slots_.size(), kNoTerm);
  for (Term term = 0; term < size(); ++term) slots_[slot_of(spelling(term))] = term;
}

}  // namespace orvalle::rag
