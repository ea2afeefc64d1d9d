// Python's warnings, as C++ that calls the parser or the compiler sees them.
//
// Both classes put a filter first among `warnings.filters` for as long as they live, so that it is
// asked about every warning issued meanwhile before any other filter. Neither changes what the
// other filters decide, so, unlike `catch_warnings`, they leave what those remember as it was: a
// warning that a module has shown once is not shown again because of them.
#pragma once

#include "support/scope.hpp"
#include "support/value.hpp"

namespace orvalle {
namespace detail {

// Stands first among the warning filters until it ends, in the list that was current when it
// began, which `catch_warnings` may have replaced by then.
class FirstWarningFilter {
 protected:
  explicit FirstWarningFilter(const Value& filter);

 private:
  Finally removal_;
};

}  // namespace detail

// Tells whether any warning reached the filters while it lived, whatever the others made of it:
// shown, ignored, or raised as an error. Its filter matches no warning, so what becomes of each is
// theirs to decide, as without it. (A warning that a registry holds back as shown already, under
// the "default" or "module" action, never reaches the filters; the parser and the compiler warn
// without a registry.)
class [[nodiscard]] WarningWatch : detail::FirstWarningFilter {
 public:
  WarningWatch();

  bool warned() const;

 private:
  explicit WarningWatch(Value seen);

  Value seen_;  // the text of each warning that its filter was asked about
};

// Ignores every warning issued while it lives.
class [[nodiscard]] WarningsIgnored : detail::FirstWarningFilter {
 public:
  WarningsIgnored();
};

}  // namespace orvalle
