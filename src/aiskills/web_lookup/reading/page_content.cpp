#include "aiskills/web_lookup/reading/page_content.hpp"

#include <algorithm>
#include <unordered_set>

namespace orvalle::web_lookup {
namespace {

using html::Node;

constexpr std::string_view kFurniture[] = {"script", "style", "nav", "footer", "header", "aside"};
constinit const Regex kFurnitureClass(
    "sidebar|footer|nav|header|advertisement|cookie|popup|modal|banner|social|share");

bool is_furniture(const Node& element) {
  // Their classes describe the state of the whole page, as "modal-open" and "no-sidebar" do.
  if (element.name() == "html" || element.name() == "body") return false;
  if (std::ranges::count(kFurniture, element.name()) > 0) return true;
  const Text classes = element.classes();
  return classes && kFurnitureClass.search(classes.lower());
}

void append_lines(const Text& piece, const List& lines) {
  for (const Text& line : piece.strip().split("\n")) {
    if (line.strip()) lines.append(line);
  }
}

}  // namespace

List absolute_links(const Node& page, std::size_t most) {
  std::unordered_set<Text, ValueHash> seen;
  const List links;
  for (const Node& link : page.find_all(html::tag("a"))) {
    if (links.size() == most) break;
    const Text url = link.href();
    if (url.starts_with("http") && seen.insert(url).second) {
      links.append(Map{{"url", url}, {"text", link.text()}});
    }
  }
  return links;
}

Text readable_text(const Node& page) {
  const List lines;
  const std::span<const Node> nodes = page.descendants();
  for (auto node = nodes.begin(); node != nodes.end(); ++node) {
    if (!node->is_element()) {
      append_lines(node->content(), lines);
    } else if (is_furniture(*node)) {
      node += node->descendants().size();
    }
  }
  return join("\n", lines);
}

}  // namespace orvalle::web_lookup
