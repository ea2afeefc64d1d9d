#include "core/flow_runner/spellings.hpp"

#include <algorithm>

namespace orvalle::flow_runner {
namespace {

template <class Units>
bool stands_at(Units text, std::size_t at, const CodePoints& spelling) {
  if (text.size() - at < spelling.size()) return false;
  for (std::size_t index = 1; index < spelling.size(); ++index) {
    if (text[at + index] != spelling[index]) return false;
  }
  return true;
}

}  // namespace

void Spellings::add(const Text& spelling) {
  if (spelling.empty() || !known_.insert(spelling).second) return;
  const char32_t first = spelling.code_points()[0];
  Indices& starting =
      first < by_ascii_start_.size() ? by_ascii_start_[first] : by_other_start_[first];
  starting.push_back(static_cast<std::uint32_t>(texts_.size()));
  texts_.push_back(spelling);
  code_points_.push_back(spelling.code_points());
}

const Spellings::Indices* Spellings::starting_with(char32_t first) const {
  if (first < by_ascii_start_.size()) {
    const Indices& starting = by_ascii_start_[first];
    return starting.empty() ? nullptr : &starting;
  }
  if (by_other_start_.empty()) return nullptr;
  const auto found = by_other_start_.find(first);
  return found == by_other_start_.end() ? nullptr : &found->second;
}

// In order of their start.
std::vector<Stretch> Spellings::matches(const Text& text) const {
  std::vector<Stretch> found;
  std::vector<std::size_t> free_from(texts_.size(), 0);  // where the next of each may begin
  text.code_points().visit([&](auto units) {
    for (std::size_t at = 0; at < units.size(); ++at) {
      const Indices* const starting = starting_with(units[at]);
      if (!starting) continue;
      for (const std::uint32_t which : *starting) {
        const CodePoints& spelling = code_points_[which];
        if (at < free_from[which] || !stands_at(units, at, spelling)) continue;
        free_from[which] = at + spelling.size();
        found.push_back({at, free_from[which]});
      }
    }
  });
  return found;
}

std::vector<Stretch> Spellings::covered(const Text& text) const {
  std::vector<Stretch> joined;
  if (empty()) return joined;
  for (const Stretch& stretch : matches(text)) {
    if (!joined.empty() && stretch.start < joined.back().stop) {
      joined.back().stop = std::max(joined.back().stop, stretch.stop);
    } else {
      joined.push_back(stretch);
    }
  }
  return joined;
}

}  // namespace orvalle::flow_runner
