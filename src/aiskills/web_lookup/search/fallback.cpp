#include "aiskills/web_lookup/search/fallback.hpp"

#include "aiskills/web_lookup/http/error_status.hpp"
#include "aiskills/web_lookup/search/health_tracker.hpp"
#include "host/config.hpp"
#include "host/logger.hpp"

namespace orvalle::web_lookup {
namespace {

template <class Keep>
List names_where(const Value& names, Keep keep) {
  const List kept;
  for (const Value& name : names) {
    if (keep(name)) kept.append(name);
  }
  return kept;
}

}  // namespace

host::SkillParameter count_parameter() {
  return {.name = "num",
          .type = "integer",
          .description = "ReturnResultQuantity（Default10，Maximum20）",
          .fallback = 10};
}

int clamp_count(const Value& num) {
  constexpr int kMost = 20;
  if (num < 1) return 1;
  return num > kMost ? kMost : static_cast<int>(num.to_int());
}

Map read_search_config(const Map& defaults) {
  try {
    const Value section = host::app_config().attr("search");
    const Map config;
    for (const auto& [key, fallback] : defaults.items()) {
      const Value value = section.attr(key);
      config.set(key, fallback.is<List>() ? List::from(value.or_else(fallback)) : value);
    }
    return config;
  } catch (const Exception&) {
    return defaults;
  }
}

List build_queue(const SearchKind& kind, const Value& skill, const Value& choice,
                 const Value& config) {
  const Value defaults = skill.attr(kind.default_names);
  const Value methods = skill.attr(kind.method_map);
  const Value disabled = set_from(config.get(kind.disabled_key, List()));
  const auto is_known = [&](const Value& name) { return methods.contains(name); };
  const auto is_enabled = [&](const Value& name) { return !disabled.contains(name); };

  List queue;
  if (choice == "auto") {
    const Value order = config.get(kind.order_key).or_else(defaults);
    queue = names_where(names_where(order, is_enabled), is_known);
  } else if (!is_known(choice) || !is_enabled(choice)) {
    host::logger().warning(format(is_known(choice) ? kind.log.disabled : kind.log.unknown, choice));
    queue = names_where(defaults, is_enabled);
  } else {
    queue.append(choice);
    if (config.get("fallback_on_failure", true)) {
      queue.extend(names_where(
          defaults, [&](const Value& name) { return name != choice && is_enabled(name); }));
    }
  }
  return queue.empty() ? names_where(defaults, is_known) : queue;
}

Task<Value> call_provider(const SearchKind* kind, Value skill, Value name, Value query, Value num) {
  const Value method_name = skill.attr(kind->method_map).get(name);
  const Value method = method_name ? skill.attr(method_name, None) : None;
  if (method.is_none()) co_return List();
  co_return co_await method(query, num);
}

Fallback::Fallback(const SearchKind& kind, Value skill, const Value& choice)
    : kind_(kind),
      skill_(std::move(skill)),
      choice_(choice.or_else("auto").str().lower().strip()),
      config_(skill_.call("_get_search_config")),
      tracker_(this_module().attr("EngineHealthTracker").call("get_instance")) {}

Task<> Fallback::run(Value query, int num, Accept accept) {
  const host::Logger log = host::logger();
  for (const Value& name : balanced_queue()) {
    if (!tracker_.call("is_available", name)) {
      log.info(format(kind_.log.cooling, name));
      continue;
    }
    tried_.append(name);
    try {
      set_last_error_status(0);
      const Value results = co_await skill_.call(kind_.call_method, name, query, num);
      if (results) {
        tracker_.call("record_success", name);
        log.info(format(kind_.log.found, name, results.size()));
        if (accept(name, results)) co_return;
      } else {
        record_failure(name);
        log.warning(format(kind_.log.empty, name));
      }
    } catch (const Exception& error) {
      record_failure(name);
      log.warning(format(kind_.log.failed, name, error));
    }
  }
}

List Fallback::balanced_queue() const {
  const List queue = List::from(skill_.call(kind_.queue_method, choice_, config_));
  if (!automatic() || queue.size() < 2) return queue;

  const Value strategy = config_.get("balance_strategy", tracker::kRoundRobin);
  const Value preferred =
      tracker_.call("pick_engine", queue, "strategy"_a = strategy, "group"_a = kind_.group);
  if (queue.contains(preferred)) queue.call("remove", preferred);
  queue.call("insert", 0, preferred);
  host::logger().info(format(kind_.log.balanced, strategy, preferred, queue));
  return queue;
}

void Fallback::record_failure(const Value& name) const {
  const Value status = this_module().call("_get_last_error_status");
  tracker_.call("record_failure", name, "status_code"_a = status);
}

}  // namespace orvalle::web_lookup
