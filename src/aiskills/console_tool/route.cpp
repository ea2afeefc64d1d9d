#include "aiskills/console_tool/route.hpp"

#include "support/regex.hpp"

namespace orvalle::console_tool {
namespace {

// What the HTTP client leaves out of the path: query, fragment, tab, CR, LF and lone surrogates.
constinit const Regex kNotSent(R"((?s)[?#].*|[\t\r\n\ud800-\udfff])");

// Joins the segments of an absolute path, the first of which is empty, and resolves "." and "..".
Text resolve(const std::vector<Text>& segments) {
  std::vector<Text> kept;
  for (const Text& segment : segments) {
    if (segment == ".." && kept.size() > 1) kept.pop_back();
    if (segment != "." && segment != "..") {
      kept.push_back(segment);
    } else if (&segment == &segments.back()) {
      kept.emplace_back();
    }
  }
  return join("/", kept);
}

}  // namespace

Text route_of(const Text& path) {
  const Text sent = kNotSent.replace(path, "");
  if (!sent.starts_with("/")) return {};

  const Value unquote = library("urllib.parse").attr("unquote");
  std::vector<Text> segments = sent.split("/");
  for (Text& segment : segments) segment = unquote(segment).as<Text>();

  // The client resolves while "%2F" is still part of a segment, and a server may do so again once
  // it is a separator. It need not, though, so what arrives outside the API counts as outside.
  const Text arriving = resolve(segments);
  return arriving.starts_with(kApiRoot) ? resolve(arriving.split("/")) : arriving;
}

}  // namespace orvalle::console_tool
