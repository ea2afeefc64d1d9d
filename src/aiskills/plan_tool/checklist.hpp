// A plan read as a Markdown checklist. Every line is a task, whatever it holds, and it is done when
// "- [x]" stands anywhere in it.
#pragma once

#include "support/text.hpp"

namespace orvalle::plan_tool {

class Checklist {
 public:
  explicit Checklist(const Text& plan) : tasks_(plan.lines()) {}

  std::size_t size() const { return tasks_.size(); }
  std::size_t done_count() const;

  // Flips the task's first opposite marker. A line without any marker is given one.
  void mark(std::size_t index, bool done);

  Text text() const { return join("\n", tasks_); }

 private:
  std::vector<Text> tasks_;
};

}  // namespace orvalle::plan_tool
