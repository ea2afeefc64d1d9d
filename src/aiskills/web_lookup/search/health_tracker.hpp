// The methods of `EngineHealthTracker`, which remembers how the calls of each search engine and
// academic source went, rests those that misbehave, and chooses which to try first.
//
// Its state is in the instance's `_engine_stats` and `_round_robin_index`, under `_global_lock`.
// That is a threading.Lock because the tracker logs and reads the configuration while it holds it.
// It is not reentrant: no method calls another that takes it while holding it.
#pragma once

#include "support/containers.hpp"
#include "support/module.hpp"

namespace orvalle::web_lookup::tracker {

inline constexpr const char* kRoundRobin = "round_robin";
inline constexpr const char* kWeighted = "weighted";
inline constexpr const char* kLeastRecent = "least_recent";
inline constexpr const char* kRandom = "random";

inline constexpr int kDefaultCooldownSeconds = 300;

Value new_lock();

// `EngineStats`, the dataclass of one engine's counts and times. A new one has never been used.
void define_stats(const Module& module);

void construct(const Value& self);
Value get_instance(const Value& type);

void record_success(const Value& self, const Value& engine);

// A refusal (429 or 403) starts a cooldown that doubles with each failure in a row. Other failures
// start a shorter one from the third in a row.
void record_failure(const Value& self, const Value& engine, const Value& status);
Value cooldown_duration(const Value& self, int consecutive_fails);

bool is_available(const Value& self, const Value& engine);

// Never empty: when all are cooling, the one whose cooldown ends first is released.
List available_engines(const Value& self, const std::vector<Value>& engines);

Value pick_engine(const Value& self, const std::vector<Value>& engines, const Value& strategy,
                  const Value& group);
Value pick_round_robin(const Value& self, const std::vector<Value>& engines, const Value& group);
Value pick_weighted(const Value& self, const std::vector<Value>& engines);
Value pick_least_recent(const Value& self, const std::vector<Value>& engines);

Map health_report(const Value& self);
void reset(const Value& self, const Value& engine);  // everything, when no engine is named

}  // namespace orvalle::web_lookup::tracker
