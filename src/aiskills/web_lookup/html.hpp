// Reading an HTML page.
//
// beautifulsoup4 parses it; its tree is then laid out once as an array in document order. The
// descendants of a node are the run of nodes that follows it, so every search is a flat scan,
// whatever the depth of the page, and a node's address is its identity.
#pragma once

#include <ranges>

#include "support/regex.hpp"

namespace orvalle::web_lookup::html {

class Node;

// A test for elements, such as `tag("span", "div").with_class_like(kSummary)`.
class Selector {
 public:
  explicit Selector(std::vector<std::string_view> names) : names_(std::move(names)) {}

  // One class, or with blanks in it the element's whole list of classes.
  Selector with_class(const char* name) &&;
  // A pattern that is searched for in the classes.
  Selector with_class_like(const Regex& pattern) &&;

  bool operator()(const Node& node) const;

 private:
  std::vector<std::string_view> names_;
  const char* class_name_ = nullptr;
  const Regex* class_pattern_ = nullptr;
};

// Elements with any of these names; without a name, all elements.
template <class... Names>
Selector tag(Names... names) {
  return Selector({std::string_view(names)...});
}

// An element or a piece of text.
class Node {
 public:
  bool is_element() const noexcept { return !name_.empty(); }
  std::string_view name() const noexcept { return name_; }
  const Text& content() const noexcept { return content_; }  // of a piece of text, untrimmed

  Text href() const;     // empty when there is none
  Text classes() const;  // joined by single blanks
  bool has_class(const Text& name) const;

  // All the text below, trimmed. Pieces are joined by one blank where white space stood between
  // them, and otherwise by nothing, so that a highlight neither glues words together nor splits
  // one.
  Text text() const;

  // The text of an element whose only child is a text, or an element that has a single text.
  std::optional<Text> single_text() const;

  std::span<const Node> descendants() const noexcept { return {this + 1, descendant_count_}; }
  auto find_all(Selector wanted) const {
    return descendants() | std::views::filter(std::move(wanted));
  }

  // The first descendant and the nearest ancestor that match, or null.
  const Node* find(const Selector& wanted) const;
  const Node* enclosing(const Selector& wanted) const;

  // The text and the address of the first descendant that matches, or the empty text.
  Text text_of(const Selector& wanted) const;
  Text href_of(const Selector& wanted) const;

 private:
  friend class Document;

  std::string name_;
  Value attributes_;
  Text content_;
  std::size_t descendant_count_ = 0;
  std::size_t distance_to_parent_ = 0;  // 0 for the root
};

class Document {
 public:
  explicit Document(const Value& markup);

  const Node& root() const noexcept { return nodes_.front(); }

 private:
  std::vector<Node> nodes_;
};

// The parser's class; ImportError when the package is missing.
Value load_parser();

}  // namespace orvalle::web_lookup::html
