#include "aiskills/web_lookup/advice.hpp"
#include "aiskills/web_lookup/http/credentials.hpp"
#include "aiskills/web_lookup/packages.hpp"
#include "aiskills/web_lookup/reading/reading.hpp"
#include "host/logger.hpp"
#include "host/utils.hpp"
#include "support/json.hpp"

namespace orvalle::web_lookup::url_read {
namespace {

using host::SkillResult;

// The body's JSON value, whatever its content type says, or else the beginning of its text.
Value content_of(const Value& response) {
  try {
    return response.call("json");
  } catch (const Exception&) {
    return body_text(response).slice(0, kReadTextLimit);
  }
}

SkillResult read_response(const Value& url, const Value& response) {
  const Value status = response.attr("status_code");
  const Value content = content_of(response);
  const Text display =
      content.is<Map>() || content.is<List>() ? json::dump(content) : content.str();
  const Text shown = host::truncate_str(display, kReadTextLimit);
  return {.success = true,
          .message = format("HTTP {}", status),
          .output = format("HTTP {}\nURL: {}\n\n{}", status, url, shown),
          .data = Map{{"status_code", status},
                      {"headers", Map::from(response.attr("headers"))},
                      {"content", content}}};
}

}  // namespace

host::SkillInfo skill_info() {
  return {
      .name = "url-read",
      .description = "ReadSpecify URL 'soriginalstartcontent（API calluseetc.）",
      .category = "search",
      .parameters = {
          {.name = "url", .type = "string", .description = "URL Address", .required = true},
          {.name = "method",
           .type = "string",
           .description = "HTTP Method",
           .fallback = "GET",
           .choices = {"GET", "POST", "PUT", "DELETE"}},
          {.name = "headers", .type = "object", .description = "Requesthead", .fallback = Map()},
          {.name = "body",
           .type = "string",
           .description = "Request body(POST/PUT)",
           .fallback = ""},
      }};
}

Task<SkillResult> execute(Value /*self*/, Value url, Value method, Value headers, Value body,
                          Map /*ignored*/) {
  if (!url) {
    co_return SkillResult::failure(
        "Missing URL Parameter。pleaseProvidesneedRequest's URL Address。");
  }
  const auto failure = install_if_missing(Packages::client, "URLReadDependencyMissing: ");
  if (failure) co_return *failure;

  try {
    const Request request{.url = url,
                          .headers = headers.or_else(None),
                          .limits = kReadLimits,
                          .method = method,
                          .body = body};
    const Value response = co_await fetch(request, std::identity());
    if (!response.is_none()) co_return read_response(url, response);
    co_return SkillResult::failure(advice("network", format("CannotConnectto {}", url)));
  } catch (const Exception& error) {
    const Text line = format("url-read Exception ({}): {}", url, error);
    host::logger().error_with_trace(without_credentials(line), error);
    co_return SkillResult::failure(advice("network", error.text()));
  }
}

}  // namespace orvalle::web_lookup::url_read
