#include "aiskills/web_lookup/search/health_tracker.hpp"

#include <algorithm>

#include "host/config.hpp"
#include "host/logger.hpp"
#include "support/classes.hpp"
#include "support/scope.hpp"
#include "support/system.hpp"

namespace orvalle::web_lookup::tracker {
namespace {

constexpr int kLongestCooldownSeconds = 3600;
constexpr int kFailuresBeforeShortCooldown = 3;
constexpr int kShortCooldownSecondsPerFailure = 60;
constexpr int kLongestShortCooldownSeconds = 600;
constexpr double kLeastWeight = 0.1;

// A view of one engine's `EngineStats`.
struct EngineStats {
  Value record;

  Value field(const char* name) const { return record.attr(name); }
  int count(const char* name) const { return field(name).as<int>(); }
  Value increment(const char* name) const {
    const Value next = field(name) + 1;
    record.set_attr(name, next);
    return next;
  }

  void note_use(const char* outcome_time) const {
    record.set_attr(outcome_time, unix_time());
    record.set_attr("last_use_time", unix_time());
  }

  double cooldown_left() const { return field("cooldown_until").as<double>() - unix_time(); }
  void cool_down(double seconds) const { record.set_attr("cooldown_until", unix_time() + seconds); }
  void release() const {
    record.set_attr("consecutive_fails", 0);
    record.set_attr("cooldown_until", 0.0);
  }

  std::optional<double> success_rate() const {
    const double successes = count("success_count");
    const double total = successes + count("fail_count");
    return total > 0 ? std::optional(successes / total) : std::nullopt;
  }
};

// The tracker's two maps, with its lock held.
class State {
 public:
  explicit State(const Value& tracker)
      : lock_(tracker.attr("_global_lock")),
        records_(tracker.attr("_engine_stats")),
        rotations_(tracker.attr("_round_robin_index")) {}

  const Value& records() const { return records_; }
  const Value& rotations() const { return rotations_; }

  EngineStats stats(const Value& engine) const { return {records_[engine]}; }  // made if missing

  // The first of the engines with the smallest value in that field.
  Value earliest(const std::vector<Value>& engines, const char* field) const {
    std::vector<double> times;
    for (const Value& engine : engines) times.push_back(stats(engine).field(field).as<double>());
    return engines[std::ranges::min_element(times) - times.begin()];
  }

 private:
  Locked lock_;
  Value records_;
  Value rotations_;
};

void require_any(const std::vector<Value>& engines) {
  if (engines.empty()) throw ValueError("EngineListCannot be empty");
}

Value base_cooldown() {
  try {
    const Value seconds = host::app_config().attr("search").attr("cooldown_seconds");
    if (seconds.is_number()) return seconds;
  } catch (const Exception&) {
  }
  return kDefaultCooldownSeconds;
}

Map report_entry(const EngineStats& stats) {
  const Value round = builtin("round");
  const std::optional<double> rate = stats.success_rate();
  const double left = stats.cooldown_left();
  return {{"success_count", stats.field("success_count")},
          {"fail_count", stats.field("fail_count")},
          {"success_rate", rate ? round(*rate, 2) : Value(0)},
          {"consecutive_fails", stats.field("consecutive_fails")},
          {"is_available", left <= 0},
          {"cooldown_remaining", std::max(Value(0), round(left, 1))}};
}

}  // namespace

Value new_lock() { return library("threading").call("Lock"); }

void define_stats(const Module& module) {
  const Value whole = builtin("int");
  const Value seconds = builtin("float");
  Class(module, "EngineStats")
      .field("success_count", whole, 0)
      .field("fail_count", whole, 0)
      .field("last_success_time", seconds, 0.0)
      .field("last_fail_time", seconds, 0.0)
      .field("last_use_time", seconds, 0.0)
      .field("cooldown_until", seconds, 0.0)
      .field("consecutive_fails", whole, 0)
      .publish();
}

void construct(const Value& self) {
  const Value default_map = library("collections").attr("defaultdict");
  self.set_attr("_engine_stats", default_map(this_module().attr("EngineStats")));
  self.set_attr("_round_robin_index", default_map(builtin("int")));
  self.set_attr("_global_lock", new_lock());
}

Value get_instance(const Value& type) {
  if (type.attr("_instance").is_none()) {
    const Locked creating(type.attr("_lock"));
    if (type.attr("_instance").is_none()) type.set_attr("_instance", type());
  }
  return type.attr("_instance");
}

void record_success(const Value& self, const Value& engine) {
  const State state(self);
  const EngineStats stats = state.stats(engine);
  const Value successes = stats.increment("success_count");
  stats.note_use("last_success_time");
  stats.release();
  host::logger().debug(
      format("[HealthTracker] {} Success, Cumulative success={}", engine, successes));
}

void record_failure(const Value& self, const Value& engine, const Value& status) {
  const State state(self);
  const EngineStats stats = state.stats(engine);
  const Value failures = stats.increment("fail_count");
  stats.note_use("last_fail_time");
  const int in_a_row = stats.increment("consecutive_fails").as<int>();

  const host::Logger log = host::logger();
  if (status == 429 || status == 403) {
    const double seconds = self.call("_get_cooldown_duration", in_a_row).as<double>();
    stats.cool_down(seconds);
    log.warning(
        format("[HealthTracker] {} received {}, enter cooldown {:.0f}s (Consecutive failures={})",
               engine, status, seconds, in_a_row));
  } else if (in_a_row >= kFailuresBeforeShortCooldown) {
    const double seconds = std::min<double>(double(in_a_row) * kShortCooldownSecondsPerFailure,
                                            kLongestShortCooldownSeconds);
    stats.cool_down(seconds);
    log.warning(format("[HealthTracker] {} Consecutive failures {} times, cooldown {:.0f}s", engine,
                       in_a_row, seconds));
  }
  log.debug(format(
      "[HealthTracker] {} Failed(status={}), Cumulative failures={}, Consecutive failures={}",
      engine, status, failures, in_a_row));
}

// In Python's arithmetic, so that a whole base gives whole seconds.
Value cooldown_duration(const Value& /*self*/, int consecutive_fails) {
  constexpr int kMostDoublings = 1000;  // the power must still fit a float
  const int doublings = std::clamp(consecutive_fails, -kMostDoublings, kMostDoublings) - 1;
  return std::min(base_cooldown() * builtin("pow")(2, doublings), Value(kLongestCooldownSeconds));
}

bool is_available(const Value& self, const Value& engine) {
  const State state(self);
  if (!state.records().contains(engine)) return true;
  const double left = state.stats(engine).cooldown_left();
  if (left <= 0) return true;
  host::logger().debug(format("[HealthTracker] {} In cooldown, Remaining {:.0f}s", engine, left));
  return false;
}

List available_engines(const Value& self, const std::vector<Value>& engines) {
  const List available;
  for (const Value& engine : engines) {
    if (self.call("is_available", engine)) available.append(engine);
  }
  if (!available.empty()) return available;

  host::logger().warning(
      "[HealthTracker] All engines in cooldown，Reset engine with shortest cooldown");
  require_any(engines);
  const State state(self);
  const Value soonest = state.earliest(engines, "cooldown_until");
  state.stats(soonest).release();
  available.append(soonest);
  return available;
}

Value pick_engine(const Value& self, const std::vector<Value>& engines, const Value& strategy,
                  const Value& group) {
  require_any(engines);
  if (engines.size() == 1) return engines.front();

  const Value available = self.call("get_available_engines", engines);
  if (strategy == kWeighted) return self.call("_pick_weighted", available);
  if (strategy == kLeastRecent) return self.call("_pick_least_recent", available);
  if (strategy == kRandom) return library("random").call("choice", available);
  return self.call("_pick_round_robin", available, group);
}

Value pick_round_robin(const Value& self, const std::vector<Value>& engines, const Value& group) {
  require_any(engines);
  const State state(self);
  const std::size_t turn = state.rotations().get(group, 0).as<std::size_t>() % engines.size();
  state.rotations().set(group, turn + 1);
  return engines[turn];
}

Value pick_weighted(const Value& self, const std::vector<Value>& engines) {
  require_any(engines);
  std::vector<double> weights;
  for (const Value& engine : engines) {
    const double rate = State(self).stats(engine).success_rate().value_or(1.0);
    weights.push_back(std::max(rate, kLeastWeight));
  }
  return library("random").call("choices", engines, "weights"_a = weights)[0];
}

Value pick_least_recent(const Value& self, const std::vector<Value>& engines) {
  require_any(engines);
  return State(self).earliest(engines, "last_use_time");
}

Map health_report(const Value& self) {
  const State state(self);
  const Map report;
  for (const auto& [engine, record] : state.records().items()) {
    report.set(engine, report_entry({record}));
  }
  return report;
}

void reset(const Value& self, const Value& engine) {
  const State state(self);
  if (engine) {
    state.records().call("pop", engine, None);
  } else {
    state.records().call("clear");
    state.rotations().call("clear");
  }
}

}  // namespace orvalle::web_lookup::tracker
