#include "aiskills/web_lookup/http/headers.hpp"

#include "support/module.hpp"

namespace orvalle::web_lookup {

Map browser_headers() {
  return {{"User-Agent", kUserAgent},
          {"Accept-Language", "zh-CN,zh;q=0.9,en;q=0.8"},
          {"Accept", "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8"}};
}

Map baidu_headers() { return with_header(browser_headers(), "Referer", "https://www.baidu.com/"); }

Map google_headers() {
  return with_header(browser_headers(), "Accept-Language", "zh-CN,zh;q=0.9,en-US;q=0.8,en;q=0.7");
}

Value module_headers(const char* name) { return this_module().attr(name); }

Map with_header(const Value& headers, const char* name, const char* value) {
  const Map copy = Map::from(headers);
  copy.set(name, value);
  return copy;
}

}  // namespace orvalle::web_lookup
