// Keyboard input inside a browser page, through scripts. It goes to the focused element, and what
// the user wrote enters a script only as a JSON string literal.
#pragma once

#include "core/flow_runner/steps/key_names.hpp"

namespace orvalle::flow_runner {

class PageInput {
 public:
  explicit PageInput(Value page) : page_(std::move(page)) {}

  void press(const PageKeystroke& keystroke) const;
  void clear() const;
  void insert(const Text& text) const;

 private:
  Value page_;
};

}  // namespace orvalle::flow_runner
