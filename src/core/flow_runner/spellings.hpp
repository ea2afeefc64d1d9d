// The spellings of a run's secrets, and where they stand in a text. A run hides them in every log
// line and at every step end, often 40 spellings or more in a text of a line: one pass over the
// text finds them all, looking closer only where a spelling could begin.
#pragma once

#include <array>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "support/text.hpp"

namespace orvalle::flow_runner {

// A part of a text, by code points.
struct Stretch {
  std::size_t start;
  std::size_t stop;
};

class Spellings {
 public:
  // Each spelling once; an empty one stands nowhere.
  void add(const Text& spelling);
  bool empty() const noexcept { return texts_.empty(); }

  // What the spellings cover: of each, its matches from left to right, none overlapping another
  // of its own; in order, and joined where they overlap.
  std::vector<Stretch> covered(const Text& text) const;

 private:
  using Indices = std::vector<std::uint32_t>;

  const Indices* starting_with(char32_t first) const;
  std::vector<Stretch> matches(const Text& text) const;

  std::vector<Text> texts_;
  std::vector<CodePoints> code_points_;  // of each text, which holds them
  std::unordered_set<Text, ValueHash> known_;
  std::array<Indices, 128> by_ascii_start_;
  std::unordered_map<char32_t, Indices> by_other_start_;
};

}  // namespace orvalle::flow_runner
