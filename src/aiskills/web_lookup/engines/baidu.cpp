#include "aiskills/web_lookup/engines/engines.hpp"
#include "aiskills/web_lookup/engines/hit.hpp"
#include "aiskills/web_lookup/http/headers.hpp"

namespace orvalle::web_lookup::engines {
namespace {

using html::Node;
using html::tag;

constinit const Regex kContainerClass("result|c-container");
constinit const Regex kAdvertisementClass("c-ecrr|ec_wise_ad");
constinit const Regex kAdvertisementLabel("(?i)advertisement|promotion|Commercial promotion|广告");
constinit const Regex kSummaryClass("c-abstract|content-right_");

Request request(const Value& query, const Value& num) {
  return {.url = "https://www.baidu.com/s",
          .params = Map{{"wd", query}, {"rn", num.str()}, {"ie", "utf-8"}},
          .headers = module_headers("_BAIDU_HEADERS"),
          .limits = kResultPageLimits};
}

bool is_advertisement(const Node& container) {
  return kAdvertisementClass.search(container.classes()) ||
         is_labelled(container, kAdvertisementLabel);
}

Text snippet_of(const Node& container, const Text& title) {
  const Text summary = container.text_of(tag().with_class_like(kSummaryClass));
  return summary ? summary.head(kSnippetLimit)
                 : guess_snippet(30, container, tag("span", "div", "p"), title);
}

// The address is usually Baidu's own redirect, and is passed on unresolved.
std::optional<Hit> read_container(const Node& container, const Node& heading) {
  const Text title = heading.text_of(tag("a"));
  const Text url = heading.href_of(tag("a"));
  if (title.empty() || url.empty() || is_advertisement(container)) return std::nullopt;
  return Hit{title, url, snippet_of(container, title)};
}

List read(const Value& markup, std::size_t wanted) {
  const html::Document page(markup);
  return hits_by_heading(page.root(), tag("div").with_class_like(kContainerClass), wanted,
                         read_container);
}

}  // namespace

constinit const Provider kBaidu{"BaiduSearch failed: ", Provider::Format::html, request, read};

}  // namespace orvalle::web_lookup::engines
