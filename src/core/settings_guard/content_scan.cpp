#include "core/settings_guard/content_scan.hpp"

#include <algorithm>

#include "core/settings_guard/patterns.hpp"
#include "core/settings_guard/place.hpp"
#include "support/recursion.hpp"

namespace orvalle::settings_guard {
namespace {

constexpr std::size_t kContext = 20;  // characters shown on either side of a match

void scan_text(const Text& text, const Place& place, const List& findings) {
  const std::optional<Span> match = find_suspicious(text.code_points());
  if (!match) return;
  const Text excerpt =
      text.slice(match->start - std::min(match->start, kContext), match->stop + kContext);
  findings.append(format("[{}] Detected suspicious content: ...{}...", place.path(), excerpt));
}

// A level of the walk is a map or a list.
Recursion<> scan_all(Value container, Place place, List findings);

Recursion<> scan(const Value& value, const Place& place, const List& findings) {
  if (value.is<Text>()) scan_text(value.as<Text>(), place, findings);
  if (!value.is<Map>() && !value.is<List>()) return {};
  return scan_all(value, place, findings);
}

Recursion<> scan_all(Value container, Place place, List findings) {
  if (container.is<Map>()) {
    for (const auto& [key, member] : container.items()) {
      co_await scan(member, place.member(key), findings);
    }
  } else {
    std::size_t index = 0;
    for (const Value& element : container) {
      co_await scan(element, place.element(index++), findings);
    }
  }
}

}  // namespace

void check_content(const Value& self, const Value& config, const List& errors) {
  for (const Value& finding : self.call("_scan_suspicious", config, Place::kTop)) {
    errors.append(format("Security risk - {}", finding));
  }
}

List scan_content(const Value& /*self*/, const Value& value, const Text& path) {
  List findings;
  scan(value, Place(path), findings).run();
  return findings;
}

}  // namespace orvalle::settings_guard
