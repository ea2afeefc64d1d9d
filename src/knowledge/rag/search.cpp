#include "knowledge/rag/search.hpp"

#include "knowledge/rag/chunk.hpp"
#include "knowledge/rag/corpus.hpp"
#include "knowledge/rag/replaced_tokenizer.hpp"
#include "knowledge/rag/tokenizer.hpp"
#include "support/boxed.hpp"
#include "support/changes.hpp"
#include "support/errors.hpp"
#include "support/function.hpp"
#include "support/module.hpp"

namespace orvalle::rag {
namespace {

// A full slice of a str is itself, and of a subclass a plain copy.
Text plain_text(const Value& text) { return text.or_else("").as<Text>().slice(0); }

std::size_t slice_length(std::size_t size, std::optional<std::int64_t> stop) {
  if (!stop) return size;
  return *stop >= 0 ? *stop : std::max<std::int64_t>(0, static_cast<std::int64_t>(size) + *stop);
}

// `_tokenize` as scoring calls it: through the class, so that a function put there is called as it
// is and not bound to the instance, unless the instance has one of its own.
Value tokenizer_of(const Value& self) {
  if (const Value attributes = self.attr("__dict__", None); attributes.is<Map>()) {
    if (const std::optional<Value> own = attributes.as<Map>().find("_tokenize")) return *own;
  }
  return self.type().attr("_tokenize");
}

// Whether that is the module's own: the class's, which the instance does not replace.
bool tokenizes_natively(const Value& self) {
  return is_own_function(self.type(), "_tokenize", &tokenize) &&
         is_own_function(self, "_tokenize", &tokenize);
}

bool scores_natively(const Value& self) {
  return is_own_function(self, "_compute_tfidf", &score_documents);
}

// The chunks as scoring takes them, and a watch of them that began before they were read, so that
// a change while they are read counts.
struct Documents {
  explicit Documents(const Map& chunks) : pairs(watch.read_attributes(chunks, "content")) {}

  ChangeWatch watch;
  std::vector<Entry> pairs;  // (id, content)
};

// The own ranking of the chunks, kept between searches. It holds no object that could refer back
// to the index: what it was made from it borrows from its watch, which gives it back only while
// nothing that it was made from has changed.
class ChunkIndex {
 public:
  // The best chunks, if it was made from `chunks` as they are now. Runs no Python code, and looks
  // once at what it was made from, which takes time in proportion to the chunks.
  std::optional<std::vector<Entry>> rank(const Map& chunks, const Text& query,
                                         std::optional<std::int64_t> top_k) const {
    const std::vector<Hit> hits = corpus_.rank(query, slice_length(ids_.size(), top_k));
    std::vector<Borrowed> wanted{chunks_};
    for (const Hit& hit : hits) wanted.push_back(ids_[hit.document]);
    std::optional<std::vector<Value>> recalled = watch_.recall(wanted);
    if (!recalled || !recalled->front().same_as(chunks)) return std::nullopt;
    std::vector<Entry> ranking;
    for (std::size_t place = 0; place < hits.size(); ++place) {
      ranking.emplace_back(std::move((*recalled)[place + 1]), hits[place].score);
    }
    return ranking;
  }

  // Until `keep`, nothing is current, should making the new ranking fail.
  Corpus take_corpus() {
    watch_ = {};  // before its successor begins, so that the two never watch at once
    return std::exchange(corpus_, {});
  }

  void keep(const Map& chunks, Corpus corpus, Documents documents) {
    corpus_ = std::move(corpus);
    chunks_ = documents.watch.borrow(chunks);
    ids_.clear();
    for (const Entry& pair : documents.pairs) ids_.push_back(documents.watch.borrow(pair.key));
    watch_ = std::move(documents.watch);
  }

 private:
  Corpus corpus_;
  ChangeWatch watch_;
  Borrowed chunks_;  // the map
  std::vector<Borrowed> ids_;
};

// The own ranking, made anew, and kept in `kept` where there is one. The texts are taken first:
// a chunk whose content is no str fails the search before the kept ranking is touched.
std::vector<Entry> ranked_afresh(ChunkIndex* kept, const Map& chunks, Documents documents,
                                 const Text& query, std::optional<std::int64_t> top_k) {
  std::vector<Text> texts;
  for (const auto& [id, content] : documents.pairs) {
    texts.push_back(plain_text(content));
    if (!texts.back().same_as(content)) documents.watch.give_up();  // a copy, which can go stale
  }
  Corpus corpus = kept ? kept->take_corpus() : Corpus();  // which knows most of the texts
  corpus.assign(texts, texts.size());
  std::vector<Entry> ranking;
  for (const Hit& hit : corpus.rank(query, slice_length(texts.size(), top_k))) {
    ranking.emplace_back(documents.pairs[hit.document].key, hit.score);
  }
  if (kept) kept->keep(chunks, std::move(corpus), std::move(documents));
  return ranking;
}

// The best chunks by a scoring that a subclass or the instance has put in place of the own.
std::vector<Entry> ranked_by_override(const Value& self, const Documents& documents,
                                      const Value& query, std::optional<std::int64_t> top_k) {
  const List pairs;
  for (const auto& [id, content] : documents.pairs) pairs.append(tuple_of(id, content));
  std::vector<Entry> scores = Map::from(self.call("_compute_tfidf", query, pairs)).items();
  scores.erase(scores.begin() + std::min(scores.size(), slice_length(scores.size(), top_k)),
               scores.end());
  return scores;
}

// The scoring and the tokenizer are those in place once the chunks have been read, as reading them
// can run Python code that replaces either. The kept ranking is held for the whole search, so that
// Python code that runs meanwhile cannot take it away, and it is asked for after the looks at the
// scoring and the tokenizer, which can run Python code.
std::vector<Entry> ranked(const Value& self, const Map& chunks, const Value& query,
                          std::optional<std::int64_t> top_k) {
  const std::shared_ptr<ChunkIndex> kept = attached_to<ChunkIndex>(self);
  if (kept && query.is<Text>() && scores_natively(self) && tokenizes_natively(self)) {
    if (std::optional<std::vector<Entry>> ranking = kept->rank(chunks, query.as<Text>(), top_k)) {
      return std::move(*ranking);
    }
  }
  Documents documents(chunks);
  if (!scores_natively(self)) return ranked_by_override(self, documents, query, top_k);
  if (!tokenizes_natively(self)) {
    const std::size_t limit = slice_length(documents.pairs.size(), top_k);
    return rank_with_tokenizer(tokenizer_of(self), query, documents.pairs, limit);
  }
  return ranked_afresh(kept.get(), chunks, std::move(documents), query.as<Text>(), top_k);
}

std::vector<Entry> pairs_of(const Value& documents) {
  std::vector<Entry> pairs;
  for (const Value& pair : documents) pairs.push_back(unpack_pair(pair));
  return pairs;
}

}  // namespace

List search(const Value& self, const Value& query, std::optional<std::int64_t> top_k) {
  List found;
  if (!query) return found;
  const Map chunks = self.attr("_chunks").as<Map>();
  if (!chunks) return found;
  for (const auto& [id, score] : ranked(self, chunks, query, top_k)) {
    if (const auto chunk = chunks.find(id)) found.append(copy_with_score(*chunk, score));
  }
  return found;
}

Map score_documents(const Value& query, const Value& documents) {
  Map scores;
  if (!query || !documents) return scores;
  const Value owner = this_module().attr("KnowledgeRAG");
  if (!is_own_function(owner, "_tokenize", &tokenize)) {
    const std::vector<Entry> pairs = pairs_of(documents);
    for (const auto& [id, score] :
         rank_with_tokenizer(owner.attr("_tokenize"), query, pairs, pairs.size())) {
      scores.set(id, score);
    }
    return scores;
  }
  const List pairs = List::from(documents);
  const std::vector<Entry> filed = Map::from(pairs).items();
  std::vector<Text> texts;
  for (const auto& [id, text] : filed) texts.push_back(plain_text(text));

  Corpus corpus;
  corpus.assign(texts, pairs.size());
  for (const Hit& hit : corpus.rank(query.as<Text>(), texts.size())) {
    scores.set(filed[hit.document].key, hit.score);
  }
  return scores;
}

}  // namespace orvalle::rag
