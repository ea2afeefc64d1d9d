#include "agents/action_agent/planning.hpp"

#include "agents/action_agent/prompts.hpp"
#include "agents/action_agent/shortcut.hpp"
#include "agents/action_agent/tools.hpp"
#include "host/llm.hpp"
#include "support/json.hpp"

namespace orvalle::action_agent {
namespace {

constexpr int kHistoryShown = 10;

Text skill_catalogue(const Value& skills) {
  std::vector<Text> lines;
  for (const Value& skill : skills.call("list_skills_info")) {
    lines.push_back(format("- {}: {}", skill["name"], skill["description"]));
  }
  return format(
      "availableskilllist:\n{}\n\nYou can also execute Python/Shell/PowerShell code directly。",
      join("\n", lines));
}

// An awaitable for the model's plan.
Value ask_for_plan(const host::Agent& agent, const host::AgentContext& context) {
  const List messages{host::chat_message("system", agent.attr("SYSTEM_PROMPT"))};
  messages.extend(context.history().slice(-kHistoryShown));
  messages.append(host::chat_message("user", context.user_message()));
  if (const Value skills = agent.skills()) {
    messages.append(host::chat_message("system", skill_catalogue(skills)));
  }
  return agent.ask_for_json(messages, List{"action"});
}

Task<Value> carry_out(Value agent, Value plan) {
  if (plan.contains("error")) co_return failure(plan["error"]);
  const Value action = plan.get("action", "");
  if (action == "execute_code") {
    co_return co_await agent.call("_run_code", plan.get("language", "python"),
                                  plan.get("code", ""));
  }
  if (action == "call_skill") {
    co_return co_await agent.call("_invoke_skill", plan.get("skill_name", ""),
                                  plan.get("skill_params", Map()));
  }
  if (action == "analyze_result") {
    const Value message = plan.get("analysis", plan.get("suggestion", ""));
    co_return Map{{"success", true}, {"data", plan}, {"message", message}};
  }
  co_return failure(format("Unknown action: {}", action));
}

}  // namespace

Task<Value> auto_execute(host::Agent self, host::AgentContext context) {
  if (context.working_memory().contains(kResultKey)) {
    co_return co_await self.call("_analyze_result", context);
  }
  if (self.skills()) {
    if (const auto shortcut = parse_shortcut(context.user_message().as<Text>())) {
      co_return co_await self.call("_invoke_skill", shortcut->skill_name, shortcut->params);
    }
  }
  const Value plan = co_await ask_for_plan(self, context);
  co_return co_await carry_out(self, plan);
}

Task<Value> analyze_result(host::Agent self, host::AgentContext context) {
  const Text question =
      format("execution result:\n{}\n\nuser request: {}",
             json::pretty(context.working_memory().get(kResultKey, Map())), context.user_message());
  co_return co_await self.ask_for_json(host::chat_messages(kAnalysisPrompt, question));
}

}  // namespace orvalle::action_agent
