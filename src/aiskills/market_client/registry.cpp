#include "aiskills/market_client/registry.hpp"

#include "support/json.hpp"
#include "support/module.hpp"
#include "support/scope.hpp"

namespace orvalle::market_client::registry {

Text address() { return this_module().attr("CLAWHUB_REGISTRY").as<Text>(); }
Text search_url() { return address() + "/api/v1/search"; }
Text skill_url(const Value& slug) { return format("{}/api/v1/skills/{}", address(), slug); }
Text file_url(const Value& slug, const Text& path) {
  return skill_url(slug) + "/file?path=" + path;
}

bool has_aiohttp() {
  try {
    import_module("aiohttp");
    return true;
  } catch (const ImportError&) {
    return false;
  }
}

Task<aiohttp::Response> get(Value session, Text url, int seconds) {
  return aiohttp::request(session, "GET", url, {{"timeout", aiohttp::total_timeout(seconds)}});
}

Value read_json(const Text& url, int seconds) {
  const Value urllib = library("urllib.request");
  const Map headers{{"Accept", "application/json"}};
  const Value request = urllib.call("Request", url, "headers"_a = headers);
  const Value body = with(urllib.call("urlopen", request, "timeout"_a = seconds),
                          [](const Value& response) { return response.call("read"); });
  return json::parse(body.as<Bytes>().decode());
}

}  // namespace orvalle::market_client::registry
