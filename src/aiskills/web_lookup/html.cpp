#include "aiskills/web_lookup/html.hpp"

#include <algorithm>

#include "support/unicode.hpp"

namespace orvalle::web_lookup::html {

Selector Selector::with_class(const char* name) && {
  class_name_ = name;
  return std::move(*this);
}

Selector Selector::with_class_like(const Regex& pattern) && {
  class_pattern_ = &pattern;
  return std::move(*this);
}

bool Selector::operator()(const Node& node) const {
  if (!node.is_element()) return false;
  if (!names_.empty() && std::ranges::find(names_, node.name()) == names_.end()) return false;
  if (class_name_ && !node.has_class(class_name_)) return false;
  return !class_pattern_ || class_pattern_->search(node.classes());
}

Text Node::href() const { return text_or_empty(attributes_.get("href")); }

Text Node::classes() const {
  const Value names = attributes_.get("class");
  return names ? join(" ", names) : Text();
}

bool Node::has_class(const Text& name) const {
  const Value names = attributes_.get("class");
  return names && (names.contains(name) || classes() == name);
}

Text Node::text() const {
  TextBuilder joined;
  bool space_pending = false;
  for (const Node& node : descendants()) {
    const CodePoints piece = node.content_.code_points();
    std::size_t start = 0;
    std::size_t stop = piece.size();
    while (start < stop && unicode::is_space(piece[start])) ++start;
    while (start < stop && unicode::is_space(piece[stop - 1])) --stop;

    space_pending |= start > 0;
    if (start == stop) continue;
    if (space_pending && joined.size() > 0) joined += U' ';
    joined.append(node.content_, start, stop);
    space_pending = stop < piece.size();
  }
  return joined.build();
}

std::optional<Text> Node::single_text() const {
  const Node* node = this;
  while (node->is_element()) {
    const auto below = node->descendants();
    if (below.empty() || below.front().descendant_count_ + 1 != below.size()) return std::nullopt;
    node = &below.front();
  }
  return node->content_;
}

const Node* Node::find(const Selector& wanted) const {
  for (const Node& node : descendants()) {
    if (wanted(node)) return &node;
  }
  return nullptr;
}

const Node* Node::enclosing(const Selector& wanted) const {
  for (const Node* node = this; node->distance_to_parent_ > 0;) {
    node -= node->distance_to_parent_;
    if (wanted(*node)) return node;
  }
  return nullptr;
}

Text Node::text_of(const Selector& wanted) const {
  const Node* found = find(wanted);
  return found ? found->text() : Text();
}

Text Node::href_of(const Selector& wanted) const {
  const Node* found = find(wanted);
  return found ? found->href() : Text();
}

Document::Document(const Value& markup) {
  const Value tree = load_parser()(markup, "html.parser");

  // Comments, declarations, scripts and styles are strings of other classes. They keep their place
  // as children, without content.
  const Value plain_text = import_from("bs4", "NavigableString");
  const Value character_data = import_from("bs4", "CData");

  struct OpenElement {
    std::size_t index;
    Value::Iterator children;
  };
  std::vector<OpenElement> open;
  const auto add = [&](const Value& source) {
    const std::size_t index = nodes_.size();
    Node& node = nodes_.emplace_back();
    if (!open.empty()) node.distance_to_parent_ = index - open.back().index;
    if (!source.is<Text>()) {
      node.name_ = source.attr("name").as<Text>().utf8();
      node.attributes_ = source.attr("attrs");
      open.push_back({index, source.attr("contents").begin()});
    } else if (source.type().same_as(plain_text) || source.type().same_as(character_data)) {
      node.content_ = source.as<Text>();
    }
  };

  add(tree);
  while (!open.empty()) {
    auto& [index, children] = open.back();
    if (children == std::default_sentinel) {
      nodes_[index].descendant_count_ = nodes_.size() - index - 1;
      open.pop_back();
    } else {
      const Value child = *children;
      ++children;
      add(child);
    }
  }
}

Value load_parser() { return import_from("bs4", "BeautifulSoup"); }

}  // namespace orvalle::web_lookup::html
