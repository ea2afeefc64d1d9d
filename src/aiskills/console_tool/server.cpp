#include "aiskills/console_tool/server.hpp"

#include "host/logger.hpp"
#include "support/aiohttp.hpp"
#include "support/errors.hpp"
#include "support/json.hpp"
#include "support/system.hpp"

namespace orvalle::console_tool {
namespace {

using host::SkillResult;

constexpr const char* kJson = "application/json";
constexpr int kOrdinarySeconds = 60;
constexpr int kUploadSeconds = 120;
constexpr int kRawLimit = 2000;
constexpr int kOutputLimit = 30000;

// A list gives one pair for each of its items; any other value, an object included, its text form.
Value query_string(const Map& query) {
  const Map pairs;
  for (const auto& [key, value] : query.items()) {
    pairs.set(key, value.is<List>() ? value : value.str());
  }
  return library("urllib.parse").call("urlencode", pairs, "doseq"_a = true);
}

Text url_for(const Value& self, const Call& call) {
  const Text url = self.call("_get_base_url").as<Text>() + call.path;
  if (!call.query.is<Map>()) return url;
  const Value pairs = query_string(call.query.as<Map>());
  return pairs ? format("{}{}{}", url, url.contains("?") ? "&" : "?", pairs) : url;
}

Map headers_for(const Value& self, const Call& call) {
  const Map headers{{"Content-Type", kJson}, {"Accept", kJson}};
  if (self.call("_is_sensitive_path", call.route)) {
    if (const Text token = environment("ORVALLE_API_TOKEN")) headers.set("X-API-Token", token);
  }
  return headers;
}

Map options_for(const Call& call, const Map& headers) {
  const int seconds = call.path.contains("/upload") ? kUploadSeconds : kOrdinarySeconds;
  const Map options{{"headers", headers}, {"timeout", aiohttp::total_timeout(seconds)}};
  if (call.body && (call.method == "POST" || call.method == "PUT")) options.set("json", call.body);
  return options;
}

Task<Value> read_data(aiohttp::Response response) {
  if (response.attr("headers").get("Content-Type", "").contains(kJson)) {
    try {
      co_return co_await response.json();
    } catch (const Exception&) {  // not what it claims to be, so it is shown as text
    }
  }
  const Text text = co_await response.text();
  co_return Map{{"raw", text.head(kRawLimit)}};
}

Text error_text(int status, const Value& data) {
  const Value reason = data.is<Map>() ? data.get("error", data.get("message")) : None;
  return format("API Error ({}): {}", status, reason.or_else(format("HTTP {}", status)));
}

SkillResult result_of(int status, const Value& data) {
  SkillResult result{.success = status < 400, .data = data, .always_data = true};
  if (result.success) {
    const bool structured = data.is<Map>() || data.is<List>();
    result.output = (structured ? json::pretty(data) : data.str()).head(kOutputLimit);
  } else {
    result.error = error_text(status, data);
  }
  return result;
}

}  // namespace

Value base_url(const Value& self) {
  if (!self.attr("_base_url")) {
    self.set_attr("_base_url", format("http://{}:{}", environment("ORVALLE_HOST", "127.0.0.1"),
                                      environment("ORVALLE_PORT", "8767")));
  }
  return self.attr("_base_url");
}

Task<SkillResult> send(Value self, Call call) {
  const Text url = url_for(self, call);
  const Map headers = headers_for(self, call);
  try {
    const Map options = options_for(call, headers);
    const aiohttp::Response response = co_await aiohttp::request_once(call.method, url, options);
    const Value data = co_await read_data(response);
    co_return result_of(response.status(), data);
  } catch (const ImportError&) {
    co_return SkillResult::failure("aiohttp not installed，Cannot call API");
  } catch (const Exception& error) {
    host::logger().error(
        format("admin-api call failed: {} {} - {}", call.method, call.path, error));
    co_return SkillResult::failure("API call exception: " + error.text());
  }
}

}  // namespace orvalle::console_tool
