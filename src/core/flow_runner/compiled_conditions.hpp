// The code of each condition text, kept once it has been checked and compiled. A workflow evaluates
// the same few conditions at every run, and parsing, checking and compiling one costs several times
// evaluating it, while the code that a text gives is always the same. A text that fails is not
// kept: it fails afresh, with its own error, each time. Nor is one whose compiling warns: Python
// gives the warning at each evaluation, or fails with it where warnings are errors.
//
// Only plain str texts of moderate length are kept, and a bounded number of them: a placeholder
// can put a whole web page into a condition, and a new one at every run.
#pragma once

#include <memory>
#include <optional>
#include <unordered_map>

#include "support/text.hpp"

namespace orvalle::flow_runner {

struct CompiledCondition {
  Value code;
  bool metered;  // its arithmetic calls the meter, which each evaluation must be given afresh
};

class CompiledConditions {
 public:
  static constexpr std::size_t kEntries = 256;
  static constexpr std::size_t kLongestText = 4096;  // in code points

  // Those of this module, which end with it; null where it cannot keep any.
  static std::shared_ptr<CompiledConditions> of_this_module();

  // A copy, which stays valid whatever evaluating it does to this table.
  std::optional<CompiledCondition> find(const Text& expression) const;
  // Once full, the table starts again empty.
  void keep(const Text& expression, const CompiledCondition& compiled);

 private:
  using Entries = std::unordered_map<Text, CompiledCondition, ValueHash>;

  static bool keeps(const Text& expression);

  Entries entries_;
};

}  // namespace orvalle::flow_runner
