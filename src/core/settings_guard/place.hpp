// Where a walk stands in a configuration, such as chat_platforms[0].platform.
//
// A walk visits every value and reports few, so a Place is only a link to its parent, held by the
// walk's level above, until its path is asked for. The path is then made from its parent's, and
// kept: each place's path is made once, in time linear in its length, however many findings lie
// below it, with no stack a level. A Place must not outlive its parent.
#pragma once

#include <optional>

#include "support/text.hpp"

namespace orvalle::settings_guard {

class Place {
 public:
  // What the top level is called. Its members go by their bare keys.
  static constexpr const char* kTop = "root";

  explicit Place(Text path) : step_(path), path_(std::move(path)) {}

  Place member(const Value& key) const { return {this, key, std::nullopt}; }
  Place element(std::size_t index) const { return {this, None, index}; }

  Text path() const;

 private:
  Place(const Place* parent, Value key, std::optional<std::size_t> index)
      : parent_(parent), step_(std::move(key)), index_(index) {}

  bool is_top() const { return !parent_ && step_ == kTop; }
  Text after(const Text& parent_path) const;

  const Place* parent_ = nullptr;
  Value step_;  // a member's key, or the whole path of the place where the walk began
  std::optional<std::size_t> index_;
  mutable std::optional<Text> path_;  // once it has been asked for
};

}  // namespace orvalle::settings_guard
