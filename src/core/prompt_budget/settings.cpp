#include "core/prompt_budget/settings.hpp"

#include <algorithm>

#include "support/classes.hpp"

namespace orvalle::prompt_budget {
namespace {

struct Share {
  const char* category;
  double fraction;
};

constexpr Share kShares[] = {
    {"system_prompt", 0.1},    {"tools_schema", 0.1},    {"memory_context", 0.15},
    {"history_summary", 0.12}, {"recent_messages", 0.4}, {"user_message", 0.05},
    {"safety_margin", 0.08},
};

Value total_history(const Value& budget) {
  return budget.attr("history_summary") + budget.attr("recent_messages");
}

bool is_category(const Value& name) {
  return name == "total_history" ||
         std::ranges::any_of(kShares, [&](const Share& share) { return name == share.category; });
}

std::int64_t budget_chars(const Value& config, const Value& category) {
  if (!is_category(category)) return 0;
  const Value budget = config.attr("budget");
  return to_limit(config.attr("model_context_window") * budget.attr(category));
}

Value publish_budget(const Module& module) {
  Class budget(module, "ContextBudget");
  for (const Share& share : kShares) {
    budget = budget.field(share.category, builtin("float"), share.fraction);
  }
  return budget.doc("The shares into which a model's context window is divided.")
      .property("total_history", &total_history)
      .publish();
}

}  // namespace

void publish_settings(const Module& module) {
  const Value budget = publish_budget(module);
  const Value integer = builtin("int");
  Class(module, "ContextConfig")
      .doc("The window, its shares and the limits of context building, all in characters.")
      .field("model_context_window", integer, 200'000)
      .field_factory("budget", budget, budget)
      .field("recent_message_count", integer, 20)
      .field("recent_message_max_chars", integer, 20'000)
      .field("summary_max_chars", integer, 6'000)
      .field("tool_output_max_chars", integer, 2'000)
      .field("memory_context_max_chars", integer, 3'000)
      .field("max_message_chars", integer, 10'000)
      .field("enabled", builtin("bool"), true)
      .def("get_budget_chars", &budget_chars, "category"_a)
      .publish();
}

Value config_or_default(const Value& config) {
  return config ? config : this_module().call("ContextConfig");
}

std::int64_t to_limit(const Value& number) {
  return (number.is_int() ? number : builtin("int")(number)).as<std::int64_t>();
}

bool exceeds(const Value& content, std::int64_t limit) {
  return std::cmp_greater(content.size(), limit);
}

}  // namespace orvalle::prompt_budget
