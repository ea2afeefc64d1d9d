#include "core/flow_runner/compiled_conditions.hpp"

#include "support/boxed.hpp"
#include "support/module.hpp"

namespace orvalle::flow_runner {

std::shared_ptr<CompiledConditions> CompiledConditions::of_this_module() {
  return attached_to<CompiledConditions>(this_module());
}

// A subclass of str could bring its own hash and equality, which would run Python code and could
// tell two texts that compile differently equal. A full slice of a str is itself, and of a subclass
// a copy.
bool CompiledConditions::keeps(const Text& expression) {
  return expression.size() <= kLongestText && expression.slice(0).same_as(expression);
}

std::optional<CompiledCondition> CompiledConditions::find(const Text& expression) const {
  if (!keeps(expression)) return std::nullopt;
  const auto found = entries_.find(expression);
  if (found == entries_.end()) return std::nullopt;
  return found->second;
}

void CompiledConditions::keep(const Text& expression, const CompiledCondition& compiled) {
  if (!keeps(expression)) return;
  // Letting go of code can run Python code, which may evaluate a condition: the table is whole by
  // then, and what it forgets goes last.
  const auto forgotten = entries_.size() < kEntries ? Entries() : std::exchange(entries_, {});
  entries_.try_emplace(expression, compiled);
}

}  // namespace orvalle::flow_runner
