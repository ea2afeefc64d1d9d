#include "knowledge/rag/replaced_tokenizer.hpp"

#include "knowledge/rag/inverted_index.hpp"
#include "knowledge/rag/vocabulary.hpp"

namespace orvalle::rag {
namespace {

// Numbers the distinct tokens in the order of first sight.
class TokenNumbers {
 public:
  Term learn(const Value& token) {
    if (const std::optional<Term> known = find(token)) return *known;
    const auto term = static_cast<Term>(numbers_.size());
    numbers_.set(token, term);
    return term;
  }

  std::optional<Term> find(const Value& token) const {
    const std::optional<Value> known = numbers_.find(token);
    return known ? std::optional(known->as<Term>()) : std::nullopt;
  }

  std::size_t size() const { return numbers_.size(); }

 private:
  Map numbers_;
};

struct Filed {
  std::vector<Value> ids;
  std::vector<TermBag> bags;
};

Filed file_documents(const Value& tokenize, std::span<const Entry> documents,
                     TokenNumbers& numbers) {
  Filed filed;
  const Map positions;  // of the ids in `filed`
  for (const auto& [id, text] : documents) {
    std::vector<Term> terms;
    for (const Value& token : tokenize(text)) terms.push_back(numbers.learn(token));
    TermBag bag(std::move(terms));
    if (const std::optional<Value> position = positions.find(id)) {
      filed.bags[position->as<std::size_t>()] = std::move(bag);
    } else {
      positions.set(id, filed.ids.size());
      filed.ids.push_back(id);
      filed.bags.push_back(std::move(bag));
    }
  }
  return filed;
}

}  // namespace

std::vector<Entry> rank_with_tokenizer(const Value& tokenize, const Value& query,
                                       std::span<const Entry> documents, std::size_t limit) {
  const List query_tokens = List::from(tokenize(query));
  if (query_tokens.empty()) return {};
  TokenNumbers numbers;
  const Filed filed = file_documents(tokenize, documents, numbers);
  QueryTerms terms;
  for (const Value& token : query_tokens) {
    if (const std::optional<Term> term = numbers.find(token)) terms.add(*term);
  }

  std::vector<const TermBag*> bags;
  for (const TermBag& bag : filed.bags) bags.push_back(&bag);
  const InvertedIndex index(bags, documents.size(), numbers.size());
  std::vector<Entry> ranking;
  for (const Hit& hit : index.rank(terms.counts(), limit)) {
    ranking.emplace_back(filed.ids[hit.document], hit.score);
  }
  return ranking;
}

}  // namespace orvalle::rag
