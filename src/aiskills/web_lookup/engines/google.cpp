#include "aiskills/web_lookup/engines/engines.hpp"
#include "aiskills/web_lookup/engines/hit.hpp"
#include "aiskills/web_lookup/http/headers.hpp"

namespace orvalle::web_lookup::engines {
namespace {

using html::Node;
using html::tag;

constinit const Regex kAdvertisementLabel("(?i)advertisement|Ad|Sponsored|广告");
constinit const Regex kSummaryClass("(?i)st|IsZvec|VwiC3b");

Request request(const Value& query, const Value& num) {
  return {.url = "https://www.google.com/search",
          .params = Map{{"q", query}, {"num", num}, {"hl", "zh-CN"}},
          .headers = module_headers("_GOOGLE_HEADERS"),
          .limits = kResultPageLimits};
}

Text snippet_of(const Node& block, const Text& title) {
  const Text summary =
      first_text_over(30, block, tag("span", "div").with_class_like(kSummaryClass));
  return summary ? summary.head(kSnippetLimit)
                 : guess_snippet(40, block, tag("span", "div"), title);
}

std::optional<Hit> read_block(const Node& block, const Node& heading) {
  const Node* link = heading.enclosing(tag("a"));
  if (!link || is_labelled(block, kAdvertisementLabel)) return std::nullopt;
  const Text url = link->href();
  const Text title = heading.text();
  if (title.empty() || !url.starts_with("http") || url.contains("google.com")) return std::nullopt;
  return Hit{title, url, snippet_of(block, title)};
}

List read(const Value& markup, std::size_t wanted) {
  const html::Document page(markup);
  return hits_by_heading(page.root(), tag("div").with_class("g"), wanted, read_block);
}

}  // namespace

constinit const Provider kGoogle{"Google search failed: ", Provider::Format::html, request, read};

}  // namespace orvalle::web_lookup::engines
