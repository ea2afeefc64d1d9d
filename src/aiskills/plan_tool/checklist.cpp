#include "aiskills/plan_tool/checklist.hpp"

#include <algorithm>

namespace orvalle::plan_tool {
namespace {

Text marker(bool done) { return done ? "- [x]" : "- [ ]"; }

}  // namespace

std::size_t Checklist::done_count() const {
  const Text done = marker(true);
  return std::ranges::count_if(tasks_, [&](const Text& task) { return task.contains(done); });
}

void Checklist::mark(std::size_t index, bool done) {
  Text& task = tasks_.at(index);
  const Text wanted = marker(done);
  const Text opposite = marker(!done);
  if (task.contains(opposite)) {
    task = task.replace(opposite, wanted, 1);
  } else if (!task.contains(wanted)) {
    task = wanted + " " + task.lstrip("- ").lstrip();
  }
}

}  // namespace orvalle::plan_tool
