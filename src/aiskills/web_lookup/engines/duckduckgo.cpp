#include "aiskills/web_lookup/engines/engines.hpp"
#include "aiskills/web_lookup/engines/hit.hpp"
#include "aiskills/web_lookup/http/headers.hpp"
#include "support/module.hpp"

namespace orvalle::web_lookup::engines {
namespace {

using html::Node;
using html::tag;

constinit const Regex kAdvertisementAddress(
    R"(ad_domain|ad_provider|duckduckgo\.com/y\.js|doubleclick|googleads)");

Request request(const Value& query, const Value& /*num*/) {
  return {.url = "https://html.duckduckgo.com/html/",
          .params = Map{{"q", query}},
          .headers = module_headers(),
          .limits = kResultPageLimits};
}

std::optional<Hit> read_block(const Node& block) {
  if (block.has_class("result--ad")) return std::nullopt;
  const Node* link = block.find(tag("a").with_class("result__a"));
  if (!link) return std::nullopt;
  const Text url = this_module().call("_extract_ddg_url", link->href()).as<Text>();
  if (!url.starts_with("http") || kAdvertisementAddress.search(url)) return std::nullopt;
  return Hit{link->text(), url, block.text_of(tag("a").with_class("result__snippet"))};
}

List read(const Value& markup, std::size_t wanted) {
  const html::Document page(markup);
  return first_results(page.root().find_all(tag("div").with_class("result")), wanted, read_block);
}

}  // namespace

constinit const Provider kDuckDuckGo{"DuckDuckGo HTML Search failed: ", Provider::Format::html,
                                     request, read};

// The query is cut out by hand because urlparse rejects some malformed hosts.
Text duckduckgo_target(const Value& link) {
  const Text raw = link.or_else("").as<Text>();
  if (!raw.contains("uddg=")) return raw;
  const std::vector<Text> halves = raw.split("#", 1).front().split("?", 1);
  if (halves.size() < 2) return raw;
  const Value targets = library("urllib.parse").call("parse_qs", halves[1]).get("uddg");
  return targets ? targets[0].as<Text>() : raw;
}

}  // namespace orvalle::web_lookup::engines
