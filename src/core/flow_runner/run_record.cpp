#include "core/flow_runner/run_record.hpp"

#include "host/utils.hpp"
#include "support/system.hpp"

namespace orvalle::flow_runner {
namespace {

Value milliseconds_between(const Moment& start, const Moment& end) {
  return static_cast<std::int64_t>((end.seconds - start.seconds) * 1000);
}

struct LogEntry {
  const Step& step;
  Value status;
  Value started_at;
  Value finished_at;
  Value duration_ms;
  Value result;
  Value error;

  Map to_python() const {
    return {{"step_id", step.id},         {"name", step.name},        {"type", step.type},
            {"status", status},           {"started_at", started_at}, {"finished_at", finished_at},
            {"duration_ms", duration_ms}, {"result", result},         {"error", error}};
  }
};

}  // namespace

Moment Moment::now() { return {host::timestamp(), unix_time()}; }

RunRecord::RunRecord(host::Storage storage, const Value& agent, const Value& workflow_id)
    : storage_(std::move(storage)),
      id_(make_id("run", host::generate_id())),
      start_(Moment::now()),
      record_{{"run_id", id_},       {"workflow_id", workflow_id},     {"agentid", agent},
              {"status", "running"}, {"started_at", start_.timestamp}, {"finished_at", None},
              {"duration_ms", None}, {"steps_log", steps_log_}} {
  storage_.save_run(agent, record_);
}

void RunRecord::skip_step(const Step& step) {
  steps_log_.append(LogEntry{.step = step,
                             .status = "skipped",
                             .started_at = host::timestamp(),
                             .finished_at = host::timestamp(),
                             .duration_ms = 0,
                             .error = "Precondition not met, skipped"});
}

void RunRecord::begin_step(const Step& step) {
  current_ = OpenStep{step, Moment::now()};
  steps_log_.append(LogEntry{step, "running", current_->start.timestamp});
  storage_.update_run(id_, {{"steps_log", steps_log_}});
}

void RunRecord::end_step(const Outcome& outcome, const Moment& end, const List& files,
                         const SecretMask& mask) {
  const auto& [step, start] = *current_;
  LogEntry ended{step, outcome.status, start.timestamp, end.timestamp,
                 milliseconds_between(start, end)};
  if (!outcome.result.is_none()) ended.result = mask.excerpt(outcome.result, kResultLimit);
  if (!outcome.error.is_none()) ended.error = mask.hide(outcome.error.str());
  const Map entry = ended.to_python();
  entry.set("files", files);

  steps_log_.set(-1, entry);
  current_.reset();
  storage_.update_run(id_, {{"steps_log", steps_log_}, {"status", "running"}});
}

void RunRecord::finish(const char* status) {
  const Moment end = Moment::now();
  const Map changes{{"status", status},
                    {"steps_log", steps_log_},
                    {"finished_at", end.timestamp},
                    {"duration_ms", milliseconds_between(start_, end)}};
  record_.update(changes);
  storage_.update_run(id_, changes);
}

}  // namespace orvalle::flow_runner
