#include "aiskills/market_client/catalogue.hpp"

#include "aiskills/market_client/registry.hpp"
#include "aiskills/market_client/tool.hpp"
#include "host/logger.hpp"
#include "support/json.hpp"

namespace orvalle::market_client {
namespace {

constexpr int kSearchSeconds = 15;
constexpr int kDetailsSeconds = 10;

bool looks_like_option(const Value& query) {
  return query.is<Text>() && query.as<Text>().starts_with("-");
}

Map search_parameters(const Value& query, const Value& limit) {
  return {{"q", query}, {"limit", limit}};
}

List hits_in(const Value& reply) {
  return (reply.is<List>() ? reply : reply.get("results", List())).as<List>();
}

// JSON's null is the marketplace's word for "no such thing"; any other value must be an object.
Value object_or_none(const Value& reply) { return reply.as<std::optional<Map>>(); }

std::optional<Value> parse_line(const Text& line) {
  try {
    return json::parse(line);
  } catch (const ValueError& error) {
    if (!error.matches(library("json").attr("JSONDecodeError"))) throw;
  }
  const std::vector<Text> words = line.split();
  if (words.size() < 2) return std::nullopt;
  const Text description = join(" ", std::vector(words.begin() + 1, words.end()));
  return Map{{"slug", words[0]}, {"name", words[0]}, {"description", description}, {"score", 0}};
}

}  // namespace

Task<Value> search(Client self, Value query, Value limit) {
  const char* way = self.tool() && !looks_like_option(query) ? "_search_cli" : "_search_api";
  co_return co_await self.call(way, query, limit);
}

Task<Value> explore(Client self, Value sort, Value limit) {
  if (!self.tool()) co_return co_await self.call("_search_api", "", limit);
  try {
    const ToolRun run = co_await tool::explore(self, sort, limit);
    co_return self.call("_parse_search_output", run.out());
  } catch (const Exception& error) {
    host::logger().error("clawhub explore error: " + error.text());
  }
  co_return List();
}

Task<Value> search_with_tool(Client self, Value query, Value limit) {
  try {
    const ToolRun run = co_await tool::search(self, query, limit);
    if (run.succeeded()) co_return self.call("_parse_search_output", run.out());
    host::logger().warning("clawhub search failed: " + run.err());
  } catch (const TimeoutError&) {
    host::logger().warning("clawhub search timeout");
  } catch (const Exception& error) {
    host::logger().error("clawhub search error: " + error.text());
  }
  co_return List();
}

Task<Value> search_with_aiohttp(Client self, Value query, Value limit) {
  try {
    if (!registry::has_aiohttp()) co_return co_await self.call("_search_urllib", query, limit);
    const Map options{{"params", search_parameters(query, limit)},
                      {"timeout", aiohttp::total_timeout(kSearchSeconds)}};
    const Text url = registry::search_url();
    const aiohttp::Response response = co_await aiohttp::request_once("GET", url, options);
    if (response.status() == 200) {
      const Value reply = co_await response.json();
      co_return hits_in(reply);
    }
    host::logger().warning(format("ClawHub API search failed: HTTP {}", response.status()));
  } catch (const Exception& error) {
    host::logger().error("ClawHub API search error: " + error.text());
  }
  co_return List();
}

Task<Value> search_with_urllib(Client, Value query, Value limit) {
  try {
    const Value pairs = library("urllib.parse").call("urlencode", search_parameters(query, limit));
    const Text url = format("{}?{}", registry::search_url(), pairs);
    co_return hits_in(registry::read_json(url, kSearchSeconds));
  } catch (const Exception& error) {
    host::logger().error("ClawHub urllib search error: " + error.text());
  }
  co_return List();
}

List parse_search_output(const Client&, const Text& output) {
  List items;
  for (const Text& line : output.split("\n")) {
    const Text stripped = line.strip();
    if (stripped.empty()) continue;  // not worth a failed JSON parse, in output of blank lines
    if (const std::optional<Value> item = parse_line(stripped)) items.append(*item);
  }
  return items;
}

Task<Value> skill_details(Client self, Value slug) {
  if (!is_safe_slug(slug)) co_return None;
  if (self.tool()) {
    try {
      const ToolRun run = co_await tool::inspect(self, slug);
      if (run.succeeded()) co_return object_or_none(json::parse(run.out()));
    } catch (const Exception&) {  // the registry may know better
    }
  }
  try {
    co_return object_or_none(registry::read_json(registry::skill_url(slug), kDetailsSeconds));
  } catch (const Exception& error) {
    host::logger().error("Get skill detailsFailed: " + error.text());
  }
  co_return None;
}

Task<Value> moderation(Client, Value slug) {
  if (!is_safe_slug(slug)) co_return None;
  try {
    const Text url = registry::skill_url(slug) + "/moderation";
    co_return object_or_none(registry::read_json(url, kDetailsSeconds));
  } catch (const Exception&) {
    co_return None;
  }
}

}  // namespace orvalle::market_client
