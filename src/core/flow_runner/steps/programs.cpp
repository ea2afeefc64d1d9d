#include "core/flow_runner/steps/programs.hpp"

#include "core/flow_runner/run_log.hpp"
#include "core/flow_runner/step.hpp"
#include "core/flow_runner/steps/parameters.hpp"
#include "host/executor.hpp"
#include "support/process.hpp"

namespace orvalle::flow_runner {
namespace {

constexpr TimeLimit kTimeLimit{.fallback = 120, .least = 1, .most = 600};

Text transcript(const ProcessOutput& output) {
  std::vector<Text> parts;
  if (output.out) parts.push_back(output.out.strip());
  if (output.err) parts.push_back("[stderr] " + output.err.strip());
  if (output.status != 0) parts.push_back(format("[exit code: {}]", output.status));
  return parts.empty() ? kNoOutput : join("\n", parts);
}

}  // namespace

Task<Text> shell_step(Engine, Map params, Value context) {
  const Value command = required(params, "command", "Shell command cannot be empty");
  const std::int64_t seconds = kTimeLimit.read(params);
  RunLog(context).info("Executing Shell command: %s", command);
  try {
    const ProcessOutput output = co_await run_shell(command, seconds);
    if (output.status == 0) co_return transcript(output);
    throw RuntimeError(
        format("Command execution failed (exit {}): {}", output.status, transcript(output)));
  } catch (const TimeoutError&) {
    throw RuntimeError(format("Shell command timed out ({}s): {}", seconds, command));
  }
}

Task<Text> code_step(Engine, Map params, Value context) {
  const Text language = params.get("language").or_else("shell").as<Text>().strip().lower();
  const Value code = params.get("code").or_else(params.get("command"));
  if (!code) throw ValueError("code step missing code parameter (code to execute)");
  const std::int64_t seconds = kTimeLimit.read(params);
  const Value executor = context.get("executor");
  if (executor.is_none()) {
    throw RuntimeError(
        "ExecutionEngine unavailable, cannot execute code step."
        "Please ensure execution engine is available at workflow runtime.");
  }

  const RunLog log(context);
  log.info("Executing code [%s]: %s", language, log.mask().excerpt(code, 200));
  const Value result = co_await host::execute_code(executor, language, code, seconds);
  const auto field = [&](const char* name) { return text_or_empty(result.attr(name)); };
  if (!result.attr("success")) {
    const Text detail = field("error").or_else(field("stderr"));
    throw RuntimeError(format("Code execution failed (exit {}): {}", result.attr("exit_code"),
                              log.mask().excerpt(detail, 500)));
  }
  Text output = field("stdout").strip();
  if (const Text complaints = field("stderr").strip()) output += "\n[stderr] " + complaints;
  co_return output.or_else(kNoOutput);
}

}  // namespace orvalle::flow_runner
