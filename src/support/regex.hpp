// Regex: a pattern of Python's `re`, declared as a constant and compiled on first use.
//
//   constinit const Regex kLineBreaks(R"([\r\n]+)");
//
// Flags go into the pattern itself, as in "(?i)...".
#pragma once

#include "support/text.hpp"

namespace orvalle {

// The outcome of a search; false when nothing matched.
class Match : public Value {
 public:
  explicit Match(Value match) : Value(std::move(match)) {}

  Text group(int index = 0) const;  // empty for a group that took no part
  std::size_t start(int index = 0) const;
  std::size_t stop(int index = 0) const;
};

class Regex {
 public:
  constexpr explicit Regex(const char* pattern) : pattern_(pattern) {}

  Match search(const Value& text) const;
  Match match(const Value& text) const;
  Match full_match(const Value& text) const;
  std::vector<Match> find_all(const Value& text) const;
  std::vector<Text> split(const Value& text) const;
  Text replace(const Value& text, const Value& replacement) const;  // a template or a function

  Value to_python() const;  // the compiled pattern

 private:
  const char* pattern_;
  mutable PyObject* compiled_ = nullptr;  // kept for the life of the process
};

}  // namespace orvalle
