#include "knowledge/rag/search.hpp"

#include "knowledge/rag/chunk.hpp"
#include "knowledge/rag/corpus.hpp"
#include "support/boxed.hpp"

namespace orvalle::rag {
namespace {

constexpr const char* kIndexAttribute = "_index";

// A full slice of a str is itself, and of a subclass a plain copy.
Text plain_text(const Value& text) { return text.or_else("").as<Text>().slice(0); }

std::size_t slice_length(std::size_t size, std::optional<std::int64_t> stop) {
  if (!stop) return size;
  return *stop >= 0 ? *stop : std::max<std::int64_t>(0, static_cast<std::int64_t>(size) + *stop);
}

class ChunkIndex {
 public:
  // Reading the chunks can run Python code, so that is over before anything here changes.
  void follow(const Map& chunks) {
    const std::uint64_t version = chunks.version();
    if (version_ == version) return;
    std::vector<Value> ids;
    std::vector<Text> texts;
    for (const auto& [id, chunk] : chunks.items()) {
      ids.push_back(id);
      texts.push_back(plain_text(chunk.attr("content")));
    }
    version_.reset();
    Corpus corpus = std::exchange(corpus_, {});  // dropped if memory runs out half-way
    corpus.assign(texts, texts.size());
    corpus_ = std::move(corpus);
    ids_.swap(ids);
    version_ = version;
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
  std::optional<std::uint64_t> version_;  // of the map that they were made from
};

Boxed<ChunkIndex> index_of(const Value& self) {
  Value index = self.attr(kIndexAttribute, None);
  if (index.is_none()) self.set_attr(kIndexAttribute, index = Boxed<ChunkIndex>::make());
  return index.as<Boxed<ChunkIndex>>();
}

}  // namespace

List search(const Value& self, const Value& query, std::optional<std::int64_t> top_k) {
  List found;
  if (!query) return found;
  const Text text = query.as<Text>();
  const Map chunks = self.attr("_chunks").as<Map>();
  const Boxed<ChunkIndex> index = index_of(self);
  index->follow(chunks);
  for (const auto& [id, score] : index->rank(text, top_k)) {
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

Map state_without_index(const Value& self) {
  Map state = Map::from(builtin("vars")(self));
  state.pop(kIndexAttribute);
  return state;
}

}  // namespace orvalle::rag
