#include "aiskills/web_lookup/sources/paper.hpp"

namespace orvalle::web_lookup::sources {

Map Paper::to_python() const {
  constexpr int kSnippetLimit = 400;
  return {{"title", title},         {"authors", authors},
          {"year", year},           {"venue", venue},
          {"citations", citations}, {"url", url},
          {"pdf_url", pdf_url},     {"snippet", abstract.head(kSnippetLimit)}};
}

Text author_line(const List& names, std::size_t total) {
  return join(", ", names.slice(0, kAuthorsShown)) + Text(total > kAuthorsShown ? "..." : "");
}

}  // namespace orvalle::web_lookup::sources
