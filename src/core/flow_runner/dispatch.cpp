#include "core/flow_runner/dispatch.hpp"

#include "core/flow_runner/run_log.hpp"
#include "support/errors.hpp"

namespace orvalle::flow_runner {
namespace {

struct StepType {
  const char* name;
  const char* executor;
};

constexpr StepType kStepTypes[] = {
    {"browser-open", "_step_browser_open"},
    {"delay", "_step_delay"},
    {"shell", "_step_shell"},
    {"browser_extract", "_step_browser_extract"},
    {"browser-screenshot", "_step_browser_screenshot"},
    {"send_email", "_step_send_email"},
    {"email", "_step_send_email"},
    {"api_call", "_step_api_call"},
    {"condition", "_step_condition"},
    {"skill", "_step_skill"},
    {"code", "_step_code"},
    {"llm", "_step_llm"},
    {"alarm", "_step_alarm"},
    {"keyboard", "_step_keyboard"},
};

const char* executor_of(const Value& type) {
  for (const auto& [name, executor] : kStepTypes) {
    if (type == name) return executor;
  }
  return nullptr;
}

bool is_coroutine(const Value& value) {
  return !value.is<Text>() && value.is_instance(library("collections.abc").attr("Coroutine"));
}

}  // namespace

Task<Outcome> execute_step(Engine self, Value step_map, Value context) {
  const Step step(step_map);
  const Value params = step.render_params(self, context);
  try {
    const char* const executor = executor_of(step.type);
    if (!executor) co_return Outcome::failure(format("Unknown step type: {}", step.type));
    Value result = self.call(executor, params, context);
    if (is_coroutine(result)) {
      result = co_await std::move(result);
    }
    co_return Outcome::success(result);
  } catch (const Exception& error) {
    const RunLog log(context);
    const Value id = step_map.get("id", "?");
    log.error(format_for_id("Step #%d [%s] execution failed: %s", id), id, step.type, error);
    co_return Outcome::failure(log.mask().excerpt(error, kErrorLimit));
  }
}

}  // namespace orvalle::flow_runner
