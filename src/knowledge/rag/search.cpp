#include "knowledge/rag/search.hpp"

#include "knowledge/rag/chunk.hpp"
#include "knowledge/rag/corpus.hpp"
#include "support/boxed.hpp"
#include "support/changes.hpp"
#include "support/function.hpp"

namespace orvalle::rag {
namespace {

// A full slice of a str is itself, and of a subclass a plain copy.
Text plain_text(const Value& text) { return text.or_else("").as<Text>().slice(0); }

std::size_t slice_length(std::size_t size, std::optional<std::int64_t> stop) {
  if (!stop) return size;
  return *stop >= 0 ? *stop : std::max<std::int64_t>(0, static_cast<std::int64_t>(size) + *stop);
}

class ChunkIndex {
 public:
  // The watch begins before the chunks are read, so that a change while they are read counts.
  // Reading them can run Python code, a search of this index included, so the index is replaced
  // only once they have all been read.
  void follow(const Map& chunks) {
    if (chunks_.same_as(chunks) && !watch_.changed()) return;
    chunks_ = None;  // until the index is made again, should that fail
    watch_ = {};     // before its successor begins, so that the two never watch at once
    ChangeWatch watch;
    watch.add(chunks);
    std::vector<Value> ids;
    std::vector<Text> texts;
    for (const auto& [id, chunk] : chunks.items()) {
      const Value content = watch.read_attribute(chunk, "content");
      ids.push_back(id);
      texts.push_back(plain_text(content));
      if (!texts.back().same_as(content)) watch.give_up();  // a copy, made by Python code
    }
    Corpus corpus = std::exchange(corpus_, {});  // dropped if memory runs out half-way
    corpus.assign(texts, texts.size());
    corpus_ = std::move(corpus);
    ids_.swap(ids);
    watch_ = std::move(watch);
    chunks_ = chunks;
  }

  // The ids and scores of the best chunks.
  std::vector<Entry> rank(const Text& query, std::optional<std::int64_t> top_k) const {
    std::vector<Entry> ranking;
    for (const Hit& hit : corpus_.rank(query, slice_length(ids_.size(), top_k))) {
      ranking.emplace_back(ids_[hit.document], hit.score);
    }
    return ranking;
  }

 private:
  Corpus corpus_;
  std::vector<Value> ids_;
  Value chunks_;  // the map that they were made from, while the watch of it holds
  ChangeWatch watch_;
};

// The best chunks by the index that belongs to `self`.
std::vector<Entry> ranked_by_index(const Value& self, const Map& chunks, const Text& query,
                                   std::optional<std::int64_t> top_k) {
  ChunkIndex unkept;
  const std::shared_ptr<ChunkIndex> kept = attached_to<ChunkIndex>(self);  // for the search
  ChunkIndex& index = kept ? *kept : unkept;
  index.follow(chunks);
  return index.rank(query, top_k);
}

// The best chunks by a scoring that a subclass or the instance has put in place of the index's.
std::vector<Entry> ranked_by_override(const Value& self, const Map& chunks, const Value& query,
                                      std::optional<std::int64_t> top_k) {
  const List documents;
  for (const auto& [id, chunk] : chunks.items()) {
    documents.append(tuple_of(id, chunk.attr("content")));
  }
  std::vector<Entry> scores = Map::from(self.call("_compute_tfidf", query, documents)).items();
  scores.erase(scores.begin() + std::min(scores.size(), slice_length(scores.size(), top_k)),
               scores.end());
  return scores;
}

}  // namespace

List search(const Value& self, const Value& query, std::optional<std::int64_t> top_k) {
  List found;
  if (!query) return found;
  const Text text = query.as<Text>();
  const Map chunks = self.attr("_chunks").as<Map>();
  const std::vector<Entry> ranking = is_own_function(self, "_compute_tfidf", &score_documents)
                                         ? ranked_by_index(self, chunks, text, top_k)
                                         : ranked_by_override(self, chunks, query, top_k);
  for (const auto& [id, score] : ranking) {
    if (const auto chunk = chunks.find(id)) found.append(copy_with_score(*chunk, score));
  }
  return found;
}

Map score_documents(const Value& query, const Value& documents) {
  Map scores;
  if (!query || !documents) return scores;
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
