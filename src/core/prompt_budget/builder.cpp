#include "core/prompt_budget/builder.hpp"

#include <algorithm>
#include <cmath>

#include "core/prompt_budget/history.hpp"
#include "core/prompt_budget/settings.hpp"
#include "host/logger.hpp"

namespace orvalle::prompt_budget::builder {
namespace {

constexpr double kUsableWindow = 0.6;
constexpr double kTrimmedPrompt = 0.8;
constexpr double kHeldBack = 500;
constexpr std::int64_t kUnbudgetedHistory = 20;

struct Request {
  Text system_prompt;
  Text memory_context;
  Value history;
  Value user_message;
  Value session_id;
};

// The texts that go before the history; an empty one is not sent.
struct Preamble {
  Text system_prompt;
  Text memory_context;
  Text summary;
};

// The usable part of the window, and its shares in characters.
class Budget {
 public:
  explicit Budget(const Value& config)
      : total_(config.attr("model_context_window").as<double>() * kUsableWindow),
        shares_(config.attr("budget")) {}

  double total() const { return total_; }
  std::int64_t share(const char* category) const {
    return to_limit(total_ * shares_.attr(category).as<double>());
  }

  // The history gets whatever the other texts leave, and at least half of its own share.
  std::int64_t for_history(const Preamble& preamble, const Value& user_message) const {
    const double left = total_ - preamble.system_prompt.size() - preamble.memory_context.size() -
                        preamble.summary.size() - user_message.size() - kHeldBack;
    return to_limit(std::max(left, std::floor(share("recent_messages") / 2.0)));
  }

 private:
  double total_;
  Value shares_;
};

Text optional_text(const Value& text) { return text ? text.as<Text>() : Text(); }

Text crop(const Text& text, std::int64_t limit, const char* marker) {
  return !text.empty() && exceeds(text, limit) ? text.head(limit) + marker : text;
}

Preamble fit_preamble(const Value& self, const Request& request, const Budget& budget) {
  Text system_prompt = request.system_prompt;
  const std::int64_t system_limit = budget.share("system_prompt");
  if (!system_prompt.empty() && exceeds(system_prompt, system_limit)) {
    system_prompt = self.call("_trim_system_prompt", system_prompt, system_limit).as<Text>();
  }
  // Asked even without a session: the question is what keeps a session from going idle.
  const Value summary = summary_buffer(self).call("get_summary_text", request.session_id);
  return {.system_prompt = system_prompt,
          .memory_context = crop(request.memory_context, budget.share("memory_context"),
                                 "\n... [Memory context cropped]"),
          .summary = crop(request.session_id ? optional_text(summary) : Text(),
                          budget.share("history_summary"), "\n... [Summary cropped]")};
}

List assemble(const Preamble& preamble, const Value& history, const Value& user_message) {
  const List messages;
  const auto add = [&](const char* role, const Value& content) {
    messages.append(Map{{"role", role}, {"content", content}});
  };
  const auto& [system_prompt, memory_context, summary] = preamble;
  if (!system_prompt.empty()) add("system", system_prompt);
  if (!memory_context.empty()) add("system", Text("[Memory context]\n") + memory_context);
  if (!summary.empty()) add("system", summary);
  for (const Value& item : history) messages.append(as_message(item));
  add("user", user_message);
  return messages;
}

void record_stats(const Value& self, const Budget& budget, const Preamble& preamble,
                  const Value& recent) {
  std::int64_t recent_chars = 0;
  for (const Value& item : recent) recent_chars += content_length(item);
  const auto& [system_prompt, memory_context, summary] = preamble;
  self.set_attr("_last_build_stats", Map{{"total_budget", budget.total()},
                                         {"system_chars", system_prompt.size()},
                                         {"tools_chars", 0},
                                         {"memory_chars", memory_context.size()},
                                         {"summary_chars", summary.size()},
                                         {"recent_chars", recent_chars},
                                         {"recent_count", recent.size()},
                                         {"compressed_count", 0}});
  host::logger().debug(format(
      "Context build complete: system={}, memory={}, summary={}, recent={}msgs/{}chars, budget={}",
      system_prompt.size(), memory_context.size(), summary.size(), recent.size(), recent_chars,
      budget.total()));
}

List build_within_budget(const Value& self, const Value& config, const Request& request) {
  const Budget budget(config);
  const Preamble preamble = fit_preamble(self, request, budget);
  const Value recent =
      self.call("_select_recent_messages", request.history,
                "max_count"_a = config.attr("recent_message_count"),
                "max_chars"_a = budget.for_history(preamble, request.user_message));
  List messages = assemble(preamble, recent, request.user_message);
  record_stats(self, budget, preamble, recent);
  return messages;
}

List pass_through(const Request& request) {
  return assemble({request.system_prompt, request.memory_context},
                  request.history.slice(-kUnbudgetedHistory), request.user_message);
}

}  // namespace

void construct(const Value& self, const Value& config) {
  const Value chosen = config_or_default(config);
  self.set_attr("config", chosen);
  self.set_attr("summary_buffer", this_module().call("RollingSummaryBuffer", chosen));
  self.set_attr("_last_build_stats", Map());
}

List build_context(const Value& self, const Value& system_prompt, const Value& memory_context,
                   const Value& history, const Value& user_message, const Value& session_id,
                   const Value& /*tools_schema*/) {
  const Request request{.system_prompt = optional_text(system_prompt),
                        .memory_context = optional_text(memory_context),
                        .history = history ? history : List(),
                        .user_message = user_message,
                        .session_id = session_id};
  const Value config = self.attr("config");
  return config.attr("enabled") ? build_within_budget(self, config, request)
                                : pass_through(request);
}

Text trim_system_prompt(const Value& /*self*/, const Text& prompt, const Value& budget) {
  const std::int64_t limit = to_limit(budget);
  if (!exceeds(prompt, limit)) return prompt;
  const Text room = prompt.head(static_cast<std::int64_t>(std::max(limit * kTrimmedPrompt, 0.0)));
  return format("{}\n... [System prompt simplified, full version ~ {} chars]",
                room.head(room.rfind("\n").value_or(room.size())), prompt.size());
}

Map build_stats(const Value& self) { return Map::from(self.attr("_last_build_stats")); }

Value summary_buffer(const Value& self) { return self.attr("summary_buffer"); }

}  // namespace orvalle::prompt_budget::builder
