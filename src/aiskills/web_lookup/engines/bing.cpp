#include "aiskills/web_lookup/engines/engines.hpp"
#include "aiskills/web_lookup/engines/hit.hpp"
#include "aiskills/web_lookup/http/headers.hpp"

namespace orvalle::web_lookup::engines {
namespace {

using html::Node;
using html::tag;

constexpr const char* kClickTracker = "https://www.bing.com/ck/a";

Request request(const Value& query, const Value& num) {
  return {.url = "https://www.bing.com/search",
          .params = Map{{"q", query}, {"count", num.str()}},
          .headers = module_headers(),
          .limits = kResultPageLimits};
}

Text snippet_of(const Node& item) {
  const Text paragraph = first_text_over(20, item, tag("p"));
  return paragraph ? paragraph : item.text_of(tag("div").with_class("b_caption")).head(300);
}

std::optional<Hit> read_item(const Node& item) {
  const Node* heading = item.find(tag("h2"));
  const Node* link = heading ? heading->find(tag("a")) : nullptr;
  if (!link) return std::nullopt;
  const Text url = link->href();
  const Text title = link->text();
  if (title.empty() || !url.starts_with("http") || url.starts_with(kClickTracker)) {
    return std::nullopt;
  }
  return Hit{title, url, snippet_of(item)};
}

List read(const Value& markup, std::size_t wanted) {
  const html::Document page(markup);
  return first_results(page.root().find_all(tag("li").with_class("b_algo")), wanted, read_item);
}

}  // namespace

constinit const Provider kBing{"Bing search failed: ", Provider::Format::html, request, read};

}  // namespace orvalle::web_lookup::engines
