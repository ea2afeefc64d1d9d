#include "core/flow_runner/run.hpp"

#include "core/flow_runner/definitions.hpp"
#include "core/flow_runner/produced_files.hpp"
#include "core/flow_runner/run_log.hpp"
#include "core/flow_runner/run_record.hpp"
#include "host/logger.hpp"
#include "host/utils.hpp"
#include "support/errors.hpp"

namespace orvalle::flow_runner {
namespace {

enum class Ending { completed, failed, stopped };

const char* name_of(Ending ending) {
  constexpr std::array kNames = {"completed", "failed", "stopped"};
  return kNames[static_cast<std::size_t>(ending)];
}

class Run {
 public:
  Run(const Engine& engine, const Value& agent, const Value& workflow_id, const Map& context)
      : engine_(engine),
        agent_(agent),
        workflow_id_(workflow_id),
        context_(context),
        secrets_(context),
        record_(engine.storage(), agent, workflow_id) {}

  Task<Map> perform(Value steps) {
    try {
      log().info("========== Workflow started [%s] %s (%d steps) ==========", record_.id(),
                 context_["workflow_name"], steps.size());
      std::size_t position = 0;
      for (const Value& step : List::from(steps)) {
        co_await take(Step(step), ++position);
      }
      close_browser();
      record_.finish(name_of(ending_));
    } catch (const BaseException& error) {
      abandon(error);
      throw;
    }
    count_run();
    log().info("========== Workflow ended [%s] status: %s ==========", record_.id(),
               name_of(ending_));
    co_return record_.to_python();
  }

 private:
  RunLog log() const { return RunLog(context_); }

  Task<> take(Step step, std::size_t position) {
    if (ending_ != Ending::completed) {
      record_.skip_step(step);
      co_return;
    }
    log().info(format_for_id("  → Step #%d (id=%d) [%s] %s ...", step.id), position, step.id,
               step.type, step.name);
    record_.begin_step(step);
    const Value answer = co_await engine_.call("_execute_step", step.map, context_);
    const Moment end = Moment::now();

    const Outcome outcome = Outcome::from_map(answer);
    const bool has_result = outcome.succeeded() && !outcome.result.is_none();
    const List files =
        has_result ? register_files(engine_, step, outcome.result, context_) : List();
    record_.end_step(outcome, end, files, SecretMask(context_));
    remember(step, position, outcome);
    decide(step, position, outcome);
  }

  // Later steps see the whole result, secrets included.
  void remember(const Step& step, std::size_t position, const Outcome& outcome) const {
    const Map entry{
        {"result", outcome.result}, {"error", outcome.error}, {"status", outcome.status}};
    const Value results = context_["steps_results"];
    results.set(position, entry);
    results.set(step.id, entry);
  }

  void decide(const Step& step, std::size_t position, const Outcome& outcome) {
    if (outcome.failed()) {
      log().error(format_for_id("  ✗ Step #%d (id=%d) failed: %s", step.id), position, step.id,
                  outcome.error);
      ending_ = Ending::failed;
    } else if (outcome.stops()) {
      log().info(format_for_id("  ■ Step #%d triggered stop", step.id), step.id);
      ending_ = Ending::stopped;
    } else {
      log().info(format_for_id("  ✓ Step #%d completed", step.id), step.id);
    }
  }

  void close_browser() {
    if (std::exchange(browser_closed_, true)) return;
    ignore_errors([&] {
      if (const Value page = context_.get("browser_page")) page.call("quit");
    });
  }

  // Nothing suspends between the read and the write, so runs on one loop cannot lose a count.
  void count_run() const {
    const host::Storage storage = engine_.storage();
    const Value definition = storage.load_workflow(agent_, workflow_id_);
    if (definition.is_none()) return;
    storage.update_workflow(agent_, workflow_id_,
                            {{"last_status", name_of(ending_)},
                             {"last_run_at", record_.started_at()},
                             {"run_count", definition.get("run_count", 0) + 1},
                             {"updated_at", host::timestamp()}});
  }

  // Each part is tried on its own, because what ended the run may be the storage itself.
  void abandon(const BaseException& error) {
    ending_ = Ending::failed;
    if (record_.in_step()) {
      ignore_errors([&] {
        const SecretMask mask(context_);
        record_.end_step(Outcome::failure(mask.excerpt(error, kErrorLimit)), Moment::now(), {},
                         mask);
      });
    }
    close_browser();
    ignore_errors([&] { record_.finish(name_of(ending_)); });
    ignore_errors([&] { count_run(); });
  }

  Engine engine_;
  Value agent_;
  Value workflow_id_;
  Map context_;
  RunSecrets secrets_;  // for every mask of the run's context
  RunRecord record_;
  Ending ending_ = Ending::completed;
  bool browser_closed_ = false;
};

Map merged_variables(const Value& definition, const Value& overrides) {
  const Map variables = Map::from(definition.get("variables").or_else(Map()));
  variables.update(overrides);
  return variables;
}

}  // namespace

Task<Map> run_workflow(Engine self, Value agent, Value workflow_id, Value variables,
                       Value skill_registry, Value executor, Value llm_client) {
  const Value definition =
      require_workflow(self.call("get_workflow", agent, workflow_id), agent, workflow_id);
  const Value steps = definition.get("steps").or_else(List());
  if (!steps) host::logger().warning("Workflow [%s] has no steps", workflow_id);

  const Value overrides = variables.or_else(Map());
  const Map context{{"agentid", agent},
                    {"variables", merged_variables(definition, overrides)},
                    {"secrets", load_secrets(agent)},
                    {"steps_results", Map()},
                    {"browser_page", None},
                    {"skill_registry", skill_registry},
                    {"executor", executor},
                    {"llm_client", llm_client},
                    {"workflow_id", workflow_id},
                    {"workflow_name", definition.get("name", "")},
                    {"trigger_source", overrides.get("_trigger_source", "manual")}};
  Run run(self, agent, workflow_id, context);
  co_return co_await run.perform(steps);
}

}  // namespace orvalle::flow_runner
