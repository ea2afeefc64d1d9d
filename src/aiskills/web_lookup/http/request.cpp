#include "aiskills/web_lookup/http/request.hpp"

#include "aiskills/web_lookup/http/credentials.hpp"
#include "aiskills/web_lookup/http/error_status.hpp"
#include "aiskills/web_lookup/http/headers.hpp"
#include "host/logger.hpp"
#include "support/text.hpp"

namespace orvalle::web_lookup {
namespace {

// Left to itself, the client may send a text as Latin-1.
Value as_body(const Value& data) { return data.is<Text>() ? data.as<Text>().encode() : data; }

const char* status_complaint(int status) {
  switch (status) {
    case 429:
      return "Rate limited ({0}): Too many requests，Please retry later";
    case 403:
      return "Access denied ({0}): May be blocked by anti-crawler mechanism";
    case 404:
      return "Page not found ({0}): 404";
    default:
      return status >= 500 ? "ServerError ({0}): {1}" : "HTTP Error ({0}): {1}";
  }
}

int status_of(const Exception& error) {
  const Value response = error.value().attr("response", None);
  // A response with an error status is false, so only None means that there is none.
  return response.is_none() ? 0 : response.attr("status_code").as<int>();
}

void report(const Exception& error, const Value& url, const Value& client) {
  const auto is = [&, kinds = client.attr("exceptions")](const char* kind) {
    return error.matches(kinds.attr(kind));
  };
  Text line;
  if (is("ConnectionError")) {  // first, because a time-out while connecting is both
    line = format("Connection failed ({}): {}", url, error);
  } else if (is("Timeout")) {
    line = format("Request timed out ({})", url);
  } else if (is("HTTPError")) {
    const int status = status_of(error);
    set_last_error_status(status);
    line = format(status_complaint(status), url, status);
  } else {
    line = format("Request failed ({}): {}", url, error);
  }
  host::logger().error(without_credentials(line));
}

}  // namespace

Value safe_request(const Value& url, const Value& headers, const Value& params,
                   const Value& timeout, const Value& method, const Value& data,
                   const Value& json_data) {
  const Value client = import_module("requests");
  set_last_error_status(0);

  const Map options{{"headers", headers.or_else(module_headers())}, {"timeout", timeout}};
  const auto send = [&](const Text& verb) {
    if (verb == "POST" && json_data) {
      return client.call("post", url, "json"_a = json_data, spread(options));
    }
    options.set("params", params);
    if (verb == "GET") return client.call("get", url, spread(options));
    options.set("data", as_body(data));
    if (verb == "POST") return client.call("post", url, spread(options));
    return client.call("request", verb, url, spread(options));
  };

  try {
    const Value response = send(method.as<Text>().upper());
    response.call("raise_for_status");
    return response;
  } catch (const Exception& error) {
    report(error, url, client);
    return None;
  }
}

}  // namespace orvalle::web_lookup
