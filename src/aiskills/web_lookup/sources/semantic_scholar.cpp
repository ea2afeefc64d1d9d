#include "aiskills/web_lookup/sources/paper.hpp"
#include "aiskills/web_lookup/sources/sources.hpp"

namespace orvalle::web_lookup::sources {
namespace {

constexpr const char* kFields =
    "title,authors,year,abstract,url,venue,citationCount,openAccessPdf,externalIds";

Request request(const Value& query, const Value& num) {
  return {.url = "https://api.semanticscholar.org/graph/v1/paper/search",
          .params = Map{{"query", query}, {"limit", num}, {"fields", kFields}},
          .headers = Map{{"Accept", "application/json"}},
          .limits = kApiLimits};
}

Text authors_of(const Map& paper) {
  const List authors = paper.get("authors").as<std::optional<List>>().value_or(List());
  const List names;
  for (const Value& author : authors.slice(0, kAuthorsShown)) {
    names.append(author.get("name").as<std::optional<Text>>().value_or(Text()));
  }
  return author_line(names, authors.size());
}

// The open-access copy, or else the one on arXiv.
Value pdf_of(const Map& paper) {
  const Value open_access = paper.get("openAccessPdf");
  const Value address = open_access.is<Map>() ? open_access.get("url", "") : "";
  const Value arxiv_id = paper.get("externalIds").or_else(Map()).get("ArXiv");
  if (address || !arxiv_id) return address;
  return format("https://arxiv.org/pdf/{}.pdf", arxiv_id);
}

std::optional<Paper> read_paper(const Value& item) {
  const Map paper = item.as<Map>();
  const Value title = paper.get("title");
  if (!title) return std::nullopt;
  return Paper{.title = title,
               .authors = authors_of(paper),
               .year = paper.get("year").or_else("").str(),
               .venue = paper.get("venue", ""),
               .citations = paper.get("citationCount", ""),
               .url = paper.get("url", ""),
               .pdf_url = pdf_of(paper),
               .abstract = paper.get("abstract").or_else("").as<Text>()};
}

List read(const Value& answer, std::size_t wanted) {
  return first_results(answer.get("data").or_else(List()), wanted, read_paper);
}

}  // namespace

constinit const Provider kSemanticScholar{
    "Semantic Scholar Search failed: ", Provider::Format::json, request, read};

}  // namespace orvalle::web_lookup::sources
