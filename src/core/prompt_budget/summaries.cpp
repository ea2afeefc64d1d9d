#include "core/prompt_budget/summaries.hpp"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "core/prompt_budget/settings.hpp"
#include "host/logger.hpp"
#include "support/classes.hpp"
#include "support/system.hpp"

namespace orvalle::prompt_budget {
namespace {

// A new text shorter than this part of the summary is an addition to it, not a rewrite.
constexpr double kIncrementRatio = 0.3;

struct Field {
  const char* name;
  Value fallback;
};

std::vector<Field> record_fields() {
  return {{"session_id", ""},
          {"summary", ""},
          {"last_summarized_index", 0},
          {"total_summarized", 0},
          {"version", 0}};
}

Map record_to_dict(const Value& record) {
  const Map fields;
  for (const Field& field : record_fields()) fields.set(field.name, record.attr(field.name));
  return fields;
}

Value record_from_dict(const Value& type, const Value& data) {
  const Map fields;
  for (const auto& [name, fallback] : record_fields()) {
    fields.set(name, data.get(name, fallback));
  }
  return type(spread(fields));
}

Value new_record(const Value& session_id) {
  return this_module().call("RollingSummary", "session_id"_a = session_id);
}

void advance(const Value& record, const char* counter, const Value& step) {
  record.set_attr(counter, record.attr(counter) + step);
}

// A summary may grow to twice the cap before it is cut back to its newest part.
Text merge(const Text& current, const Text& incoming, std::int64_t cap) {
  const bool is_increment = current.size() * kIncrementRatio > incoming.size();
  const Text merged = is_increment ? current + "\n" + incoming : incoming;
  return merged.size() > 2.0 * cap ? merged.tail(std::max<std::int64_t>(cap, 0)) : merged;
}

struct Access {
  Value session_id;
  double time;
};

// Sessions of equal age stay in the order in which they entered the buffer.
std::vector<Access> oldest_first(const Map& last_access) {
  std::vector<Access> accesses;
  for (const auto& [session_id, time] : last_access.items()) {
    accesses.push_back({session_id, time.as<double>()});
  }
  std::ranges::stable_sort(accesses, {}, &Access::time);
  return accesses;
}

// How far `count` is above `limit`. Unsigned arithmetic gives the difference exactly, for any
// negative limit too.
std::uint64_t excess_over(std::size_t count, std::int64_t limit) {
  return std::cmp_greater(count, limit) ? count - static_cast<std::uint64_t>(limit) : 0;
}

Map records_of(const Value& buffer) { return buffer.attr("_summaries").as<Map>(); }
Map access_times_of(const Value& buffer) { return buffer.attr("_last_access").as<Map>(); }

}  // namespace

void publish_summary_record(const Module& module) {
  Class record(module, "RollingSummary");
  for (const auto& [name, fallback] : record_fields()) {
    record = record.field(name, fallback.type(), fallback);
  }
  record.doc("The text that stands for the older messages of one session.")
      .def("to_dict", &record_to_dict)
      .def_class("from_dict", &record_from_dict, "data"_a)
      .publish();
}

namespace summaries {

void construct(const Value& self, const Value& config) {
  self.set_attr("config", config_or_default(config));
  self.set_attr("_summaries", Map());
  self.set_attr("_last_access", Map());
  self.set_attr("_MAX_SESSIONS", 200);
  self.set_attr("_MAX_IDLE_SECONDS", 7200);
}

Value get(const Value& self, const Value& session_id) {
  const Map records = records_of(self);
  if (!records.contains(session_id)) records.set(session_id, new_record(session_id));
  access_times_of(self).set(session_id, unix_time());
  return records[session_id];
}

Value update(const Value& self, const Value& session_id, const Text& new_summary,
             const Value& summarized_count) {
  const Value record = self.call("get_summary", session_id);
  advance(record, "last_summarized_index", summarized_count);
  advance(record, "total_summarized", summarized_count);
  advance(record, "version", 1);

  const Value config = self.attr("config");
  record.set_attr("summary", merge(text_or_empty(record.attr("summary")), new_summary,
                                   to_limit(config.attr("summary_max_chars"))));
  return record;
}

Text text(const Value& self, const Value& session_id) {
  const Value record = self.call("get_summary", session_id);
  const Value summary = record.attr("summary");
  if (!summary) return {};
  return format("[HistoryConversationSummary v{}, summarized {} messages]\n{}",
                record.attr("version"), record.attr("total_summarized"), summary);
}

void reset(const Value& self, const Value& session_id) {
  const Map records = records_of(self);
  if (records.contains(session_id)) records.set(session_id, new_record(session_id));
}

void clear(const Value& self) {
  records_of(self).call("clear");
  access_times_of(self).call("clear");
}

std::size_t cleanup_idle(const Value& self, const Value& max_idle_seconds,
                         const Value& max_sessions) {
  const auto idle_limit = max_idle_seconds.or_else(self.attr("_MAX_IDLE_SECONDS")).as<double>();
  const std::int64_t session_limit = to_limit(max_sessions.or_else(self.attr("_MAX_SESSIONS")));
  const Map records = records_of(self);
  const Map access_times = access_times_of(self);
  const double now = unix_time();

  std::size_t removed = 0;
  const auto remove = [&](const Value& session_id) {
    records.pop(session_id);
    access_times.pop(session_id);
    ++removed;
  };
  // The idle sessions are the oldest, so they lead the walk.
  const std::vector<Access> accesses = oldest_first(access_times);
  auto next = accesses.begin();
  for (; next != accesses.end() && now - next->time > idle_limit; ++next) remove(next->session_id);

  // The excess is reckoned in records, but the oldest access times go, each counted, whether a
  // record stands behind them or not.
  const std::uint64_t excess = excess_over(records.size(), session_limit);
  for (std::uint64_t taken = 0; taken < excess && next != accesses.end(); ++taken, ++next) {
    remove(next->session_id);
  }
  if (removed > 0) {
    host::logger().debug(format("RollingSummaryBuffer: cleaned {} idle summaries", removed));
  }
  return removed;
}

}  // namespace summaries
}  // namespace orvalle::prompt_budget
