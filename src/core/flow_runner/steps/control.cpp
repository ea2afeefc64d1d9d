#include "core/flow_runner/steps/control.hpp"

#include "core/flow_runner/run_log.hpp"
#include "core/flow_runner/step.hpp"
#include "core/flow_runner/steps/parameters.hpp"
#include "support/asyncio.hpp"
#include "support/module.hpp"

namespace orvalle::flow_runner {
namespace {

constexpr double kShortestDelay = 0.1;
constexpr double kLongestDelay = 300;

bool holds(const Value& expression, const Value& context) {
  const Map names{{"steps", context.get("steps_results", Map())},
                  {"variables", context.get("variables", Map())}};
  try {
    return this_module().call("_safe_eval", expression, names).as<bool>();
  } catch (const Exception& error) {
    const Value faults =
        tuple_of(builtin("ValueError"), builtin("TypeError"), builtin("SyntaxError"));
    if (!error.matches(faults)) throw;
    throw ValueError(format("Condition evaluation failed: {}", error), error);
  }
}

}  // namespace

Text condition_step(const Engine&, const Map& params, const Value& context) {
  const Value expression = required(params, "expression", "Condition expression cannot be empty");
  const bool met = holds(expression, context);
  const Value action = met ? params.get("on_true", "next") : params.get("on_false", "stop");
  RunLog(context).info(met ? "Condition [%s] = True → %s" : "Condition [%s] = False → %s",
                       expression, action);
  if (action == "stop") return kStop;
  return met ? "Condition met (=True), continue execution"
             : "Condition met (=False), continue execution";
}

Task<Text> delay_step(Engine, Map params, Value) {
  const double asked = params.get("seconds", 1).to_float();
  const double seconds = asked > kShortestDelay ? std::min(asked, kLongestDelay) : kShortestDelay;
  co_await asyncio::sleep(seconds);
  co_return format("Waited {} seconds", seconds);
}

}  // namespace orvalle::flow_runner
