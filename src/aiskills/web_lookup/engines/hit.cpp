#include "aiskills/web_lookup/engines/hit.hpp"

#include <unordered_set>

#include "aiskills/web_lookup/search/provider.hpp"

namespace orvalle::web_lookup::engines {

using html::Node;
using html::tag;

Text first_text_over(std::size_t length, const Node& block, html::Selector wanted) {
  for (const Node& element : block.find_all(std::move(wanted))) {
    if (Text text = element.text(); text.size() > length) return text;
  }
  return {};
}

Text guess_snippet(std::size_t length, const Node& block, html::Selector wanted,
                   const Text& title) {
  for (const Node& element : block.find_all(std::move(wanted))) {
    const Text text = element.text();
    if (text.size() > length && text.size() < kSnippetLimit && text != title) return text;
  }
  return {};
}

bool is_labelled(const Node& block, const Regex& label) {
  for (const Node& span : block.find_all(tag("span"))) {
    const std::optional<Text> text = span.single_text();
    if (text && label.full_match(text->strip())) return true;
  }
  return false;
}

List hits_by_heading(const Node& page, html::Selector blocks, std::size_t wanted,
                     std::optional<Hit> (*read)(const Node&, const Node&)) {
  std::unordered_set<const Node*> listed;
  const auto read_once = [&](const Node& block) -> std::optional<Hit> {
    const Node* heading = block.find(tag("h3"));
    if (!heading || listed.contains(heading)) return std::nullopt;
    std::optional<Hit> hit = read(block, *heading);
    if (hit) listed.insert(heading);
    return hit;
  };
  return first_results(page.find_all(std::move(blocks)), wanted, read_once);
}

}  // namespace orvalle::web_lookup::engines
