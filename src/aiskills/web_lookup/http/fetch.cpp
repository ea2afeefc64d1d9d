#include "aiskills/web_lookup/http/fetch.hpp"

#include "aiskills/web_lookup/http/error_status.hpp"
#include "support/asyncio.hpp"

namespace orvalle::web_lookup {

Task<Value> off_loop(std::function<Value()> work, int seconds) {
  set_last_error_status(0);
  const Value pending = asyncio::run_in_executor([work = std::move(work)] {
    set_last_error_status(0);  // the thread has served other calls
    const Value result = work();
    return tuple_of(result, last_error_status());
  });
  const Value outcome = co_await asyncio::wait_for(pending, seconds);
  set_last_error_status(outcome[1]);
  co_return outcome[0];
}

Value Request::send() const {
  const Map options{{"headers", headers}, {"timeout", limits.request_seconds}};
  if (!params.is_none()) options.set("params", params);
  if (!method.is_none()) options.set("method", method);
  if (!body.is_none()) options.set("data", body);
  return this_module().call("_safe_request", url, spread(options));
}

Task<Value> fetch(Request request, std::function<Value(const Value&)> decode) {
  const auto work = [request, decode] {
    const Value response = request.send();
    return response.is_none() ? None : decode(response);
  };
  return off_loop(work, request.limits.wait_seconds);
}

Value body_text(const Value& response) { return response.attr("text"); }

Value json_object(const Value& response) {
  try {
    const Value body = response.call("json");
    return body.is<Map>() && body ? body : None;
  } catch (const Exception&) {
    return None;
  }
}

}  // namespace orvalle::web_lookup
