#include "core/settings_guard/sections.hpp"

#include "core/settings_guard/validation.hpp"
#include "support/module.hpp"
#include "support/text.hpp"

namespace orvalle::settings_guard {
namespace {

// What is wrong with a value, worded to follow the name of its key.
using Complaint = std::optional<Text>;

struct Rule {
  const char* key;
  Complaint (*judge)(const Value&);
};

Text listed(const Value& choices) { return join(", ", builtin("sorted")(choices)); }

template <int kMost>
Complaint positive_up_to(const Value& value) {
  if (!is_integer(value)) return "Must be an integer";
  if (value <= 0) return "Must be a positive integer";
  if (value > kMost) return format("Cannot exceed {}", kMost);
  return std::nullopt;
}

Complaint retry_count(const Value& value) {
  if (!is_integer(value)) return "Must be an integer";
  if (value >= 0 && value <= 10) return std::nullopt;
  return "Must be between 0 and 10";
}

// The one rule to which a boolean is a number. NaN fails both comparisons.
Complaint temperature(const Value& value) {
  if (!value.is_number()) return "RequiredYesNumber";
  if (value >= 0 && value <= 2) return std::nullopt;
  return "Must be between 0.0 and 2.0";
}

Complaint provider(const Value& value) {
  if (!value.is<Text>()) return "RequiredYesString";
  const Value providers = this_module().attr("VALID_LLM_PROVIDERS");
  if (!value || providers.contains(value)) return std::nullopt;
  return format("Value '{}' Invalid，Must be one of the following: {}", value, listed(providers));
}

Complaint execution_mode(const Value& value) {
  if (!value.is<Text>()) return "RequiredYesString";
  const Value modes = this_module().attr("VALID_EXECUTION_MODES");
  if (modes.contains(value)) return std::nullopt;
  return format("Value '{}' Invalid，RequiredYes: {}", value, listed(modes));
}

Complaint memory_size(const Value& value) {
  if (!value.is<Text>()) return "RequiredYesString";
  if (this_module().attr("SANDBOX_MEMORY_RE").call("match", value)) return std::nullopt;
  return format(R"(Format error '{}'，RequiredMatch ^\d+[bkmg]$（such as 512m, 2g）)", value);
}

constexpr Rule kLlmRules[] = {
    {"provider", provider},
    {"temperature", temperature},
    {"max_tokens", positive_up_to<128000>},
    {"timeout", positive_up_to<600>},
    {"max_retries", retry_count},
};

constexpr Rule kExecutorRules[] = {
    {"timeout", positive_up_to<3600>},
    {"sandbox_memory", memory_size},
    {"execution_mode", execution_mode},
};

constexpr Rule kAgentRules[] = {
    {"max_iterations", positive_up_to<200>},
    {"max_parallel", positive_up_to<20>},
};

void check_section(const char* name, std::span<const Rule> rules, const Value& section,
                   const List& errors) {
  if (section.is_none()) return;
  if (!section.is<Map>()) return errors.append(format("{} RequiredYes dict Type", name));
  for (const auto& [key, judge] : rules) {
    const Value value = section.get(key);
    if (value.is_none()) continue;
    if (const Complaint complaint = judge(value)) {
      errors.append(format("{}.{} {}", name, key, *complaint));
    }
  }
}

}  // namespace

Value sandbox_memory_pattern() {
  const Value re = library("re");
  return re.call("compile", R"(^\d+[bkmg]$)", re.attr("IGNORECASE"));
}

void check_llm(const Value& llm, const List& errors) {
  check_section("llm", kLlmRules, llm, errors);
}

void check_executor(const Value& executor, const List& errors) {
  check_section("executor", kExecutorRules, executor, errors);
}

void check_agent(const Value& agent, const List& errors) {
  check_section("agent", kAgentRules, agent, errors);
}

void check_models(const Value& models, const List& errors) {
  if (models.is_none()) return;
  if (!models.is<List>()) return errors.append("models_library RequiredYes list Type");
  const Map first_index;
  const auto entries = models.as<std::vector<Value>>();
  for (std::size_t index = 0; index < entries.size(); ++index) {
    const Value& model = entries[index];
    if (!model.is<Map>()) {
      errors.append(format("models_library[{}] RequiredYes dict Type", index));
      continue;
    }
    const Value id = model.get("id");
    if (!id.is<Text>()) continue;
    if (const std::optional<Value> first = first_index.find(id)) {
      errors.append(format("Model ID in models_library '{}' duplicate（Index {} and {}）", id,
                           *first, index));
    } else {
      first_index.set(id, index);
    }
  }
}

}  // namespace orvalle::settings_guard
