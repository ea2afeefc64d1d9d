#include "aiskills/web_lookup/sources/paper.hpp"
#include "aiskills/web_lookup/sources/sources.hpp"
#include "support/regex.hpp"

namespace orvalle::web_lookup::sources {
namespace {

constinit const Regex kYear(R"(\d{4})");

// ElementTree's form of a name within a namespace.
Text atom(const char* name) { return Text("{http://www.w3.org/2005/Atom}") + Text(name); }
constexpr const char* kPrimaryCategory = "{http://arxiv.org/schemas/atom}primary_category";

Request request(const Value& query, const Value& num) {
  return {.url = "http://export.arxiv.org/api/query",
          .params = Map{{"search_query", format("all:{}", query)},
                        {"start", 0},
                        {"max_results", num},
                        {"sortBy", "relevance"},
                        {"sortOrder", "descending"}},
          .headers = Map{{"Accept", "application/xml"}},
          .limits = kApiLimits};
}

// The trimmed text of a child; empty when the child is missing or has none.
Text child_text(const Value& parent, const char* name) {
  return parent.call("findtext", atom(name), "").as<Text>().strip();
}

Text authors_of(const Value& entry) {
  const List names;
  for (const Value& author : entry.call("findall", atom("author"))) {
    if (const Text name = child_text(author, "name")) names.append(name);
  }
  return author_line(names, names.size());
}

Text categories_of(const Value& entry) {
  const List terms;
  for (const Value& category : entry.call("findall", kPrimaryCategory)) {
    if (const Value term = category.get("term")) terms.append(term);
  }
  return join(", ", terms);
}

// The address of the last link of that media type.
Value link_of(const Value& entry, const char* type) {
  Value address = "";
  for (const Value& link : entry.call("findall", atom("link"))) {
    if (link.get("type") == type) address = link.get("href", "");
  }
  return address;
}

std::optional<Paper> read_entry(const Value& entry) {
  const Match year = kYear.search(child_text(entry, "published"));
  return Paper{.title = child_text(entry, "title").replace("\n", " "),
               .authors = authors_of(entry),
               .year = year ? year.group() : Text(),
               .venue = categories_of(entry),
               .url = link_of(entry, "text/html").or_else(child_text(entry, "id")),
               .pdf_url = link_of(entry, "application/pdf"),
               .abstract = child_text(entry, "summary").replace("\n", " ")};
}

List read(const Value& xml, std::size_t wanted) {
  const Value feed = import_from("xml.etree.ElementTree", "fromstring")(xml);
  return first_results(feed.call("findall", atom("entry")), wanted, read_entry);
}

}  // namespace

constinit const Provider kArxiv{"arXiv Search failed: ", Provider::Format::xml, request, read};

}  // namespace orvalle::web_lookup::sources
