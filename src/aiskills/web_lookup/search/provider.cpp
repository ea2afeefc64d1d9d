#include "aiskills/web_lookup/search/provider.hpp"

#include "aiskills/web_lookup/html.hpp"
#include "host/logger.hpp"

namespace orvalle::web_lookup {

Task<List> consult(const Provider* provider, Value query, Value num) {
  using enum Provider::Format;
  try {
    if (provider->format == html) html::load_parser();  // no request for a page we cannot read
    const Request request = provider->request(query, num);
    const auto decode = provider->format == json ? json_object : body_text;
    const Value answer = co_await fetch(request, decode);
    if (answer) co_return provider->read(answer, num.as<std::size_t>());
  } catch (const Exception& error) {
    host::logger().warning(provider->failure + error.text());
  }
  co_return List();
}

}  // namespace orvalle::web_lookup
