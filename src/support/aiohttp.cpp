#include "support/aiohttp.hpp"

#include "support/asyncio.hpp"

namespace orvalle::aiohttp {
namespace {

template <class T>
Task<T> decoded(Value response, const char* method) {
  const Value content = co_await response.call(method);
  co_return content.as<T>();
}

Task<Response> read_whole(Value response) {
  const Value body = co_await response.call("read");
  co_return Response(response, body.as<Bytes>());
}

}  // namespace

Task<Text> Response::text() const { return decoded<Text>(*this, "text"); }
Task<Value> Response::json() const { return decoded<Value>(*this, "json"); }

Value new_session() { return import_module("aiohttp").call("ClientSession"); }

Value total_timeout(const Value& seconds) {
  return import_module("aiohttp").call("ClientTimeout", "total"_a = seconds);
}

Task<Response> request(Value session, Text method, Value url, Map options) {
  const Value exchange = session.call("request", method, url, spread(options));
  co_return co_await async_with(exchange, read_whole);
}

Task<Response> request_once(Text method, Value url, Map options) {
  const Value session = new_session();
  co_return co_await async_with(session, request, method, url, options);
}

}  // namespace orvalle::aiohttp
