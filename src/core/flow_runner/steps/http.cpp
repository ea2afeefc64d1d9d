#include "core/flow_runner/steps/http.hpp"

#include "core/flow_runner/run_log.hpp"
#include "core/flow_runner/steps/parameters.hpp"
#include "support/aiohttp.hpp"
#include "support/asyncio.hpp"
#include "support/json.hpp"

namespace orvalle::flow_runner {
namespace {

constexpr TimeLimit kTimeLimit{.fallback = 30, .least = 5, .most = 120};

struct Request {
  Value method;
  Value url;
  Value headers;
  Value body;
  std::int64_t seconds;

  // Both clients take the same keywords.
  Map keywords(bool with_body, const Value& timeout) const {
    return {{"method", method},
            {"url", url},
            {"headers", headers},
            {"data", with_body ? body : None},
            {"timeout", timeout}};
  }

  int traverse(const Visit& visit) const { return visit(method, url, headers, body); }
};

struct Answer {
  Value content;  // decoded JSON, or else the text
  std::int64_t status;
};

Value parse_headers(const Value& headers) {
  try {
    return headers.is<Text>() ? json::parse(headers) : headers;
  } catch (const ValueError& error) {
    throw ValueError(format("Headers JSON parse failed: {}", error), error);
  }
}

Request read_request(const Map& params) {
  return {.method = params.get("method").or_else("GET").call("upper"),
          .url = required(params, "url", "API URL cannot be empty"),
          .headers = parse_headers(params.get("headers", "{}")),
          .body = params.get("body", ""),
          .seconds = kTimeLimit.read(params)};
}

Task<Value> read_content(Value response) {
  try {
    co_return co_await response.call("json");
  } catch (const Exception&) {  // a broken connection fails again below
  }
  co_return co_await response.call("text");
}

Task<Answer> read_answer(Value response) {
  const Value content = co_await read_content(response);
  co_return Answer{content, response.attr("status").to_int()};
}

Task<Answer> exchange(Value session, Request request) {
  const bool with_body = request.method != "GET" && request.method != "HEAD";
  const Map keywords = request.keywords(with_body, aiohttp::total_timeout(request.seconds));
  const Value response = session.call("request", spread(keywords));
  co_return co_await async_with(response, read_answer);
}

Answer exchange_blocking(const Request& request) {
  const Map keywords = request.keywords(request.method != "GET", request.seconds);
  const Value response = import_module("requests").call("request", spread(keywords));
  const std::int64_t status = response.attr("status_code").to_int();
  try {
    return {response.call("json"), status};
  } catch (const Exception&) {
    return {response.attr("text"), status};
  }
}

bool has_aiohttp() {
  try {
    import_module("aiohttp");
    return true;
  } catch (const ImportError&) {
    return false;
  }
}

Task<Answer> send(Request request) {
  if (!has_aiohttp()) co_return exchange_blocking(request);
  const Value session = aiohttp::new_session();
  co_return co_await async_with(session, exchange, request);
}

}  // namespace

Task<Text> api_call_step(Engine, Map params, Value context) {
  const Request request = read_request(params);
  const RunLog log(context);
  log.info("API call %s %s", request.method, request.url);
  const Answer answer = co_await send(request);
  log.info("API response: status=%s", answer.status);

  const Value& content = answer.content;
  if (answer.status >= 400) {
    throw RuntimeError(format("API call failed (HTTP {}): {}", answer.status,
                              log.mask().hide(content.str()).head(500)));
  }
  co_return content.is<Map>() || content.is<List>() ? json::pretty(content) : content.str();
}

}  // namespace orvalle::flow_runner
