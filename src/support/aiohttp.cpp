#include "support/aiohttp.hpp"

#include "support/asyncio.hpp"

namespace orvalle::aiohttp {
namespace {

template <class T>
Task<T> decoded(Value response, Value read_error, const char* method) {
  if (!read_error.is_none()) raise(read_error);
  const Value content = co_await response.call(method);
  co_return content.as<T>();
}

Task<Response> read_whole(Value response) {
  try {
    co_await response.call("read");
  } catch (const Exception& error) {
    co_return Response(response, error.value());
  }
  co_return Response(response, None);
}

}  // namespace

Task<Text> Response::text() const { return decoded<Text>(*this, read_error_, "text"); }
Task<Value> Response::json() const { return decoded<Value>(*this, read_error_, "json"); }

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
