#include "agents/recall_agent/retrieval.hpp"

#include "agents/recall_agent/entries.hpp"
#include "support/regex.hpp"

namespace orvalle::recall_agent {
namespace {

constexpr int kMostMemories = 5;
constexpr int kMostErrors = 3;
constexpr int kMostPreferences = 5;

constinit const Regex kSpelledMonth(R"((\d{4})year(\d{1,2})month)");
constinit const Regex kNumericDate(R"((\d{4})-(\d{1,2})(?:-(\d{1,2}))?)");

// The first moment of the day or month with which the text begins, or the empty text. The store
// compares times as texts, so the date need not be in the calendar.
Text start_time_of(const Value& time_point) {
  if (!time_point) return {};
  const auto midnight = [](const Match& date, const Text& day) {
    return format("{}-{:02}-{:02} 00:00:00", date.group(1), date.group(2).to_int(), day.to_int());
  };
  if (const Match month = kSpelledMonth.match(time_point)) return midnight(month, "1");
  if (const Match date = kNumericDate.match(time_point)) {
    return midnight(date, date.group(3).or_else("1"));
  }
  return {};
}

List recalled(const Value& items) {
  return as_maps(items, {"content", "created_at", "key", "summary"});
}

// One line for each entry: its summary where it has one, otherwise its content.
void add_section(std::vector<Text>& lines, const char* heading, const List& entries) {
  if (!entries.empty()) lines.emplace_back(heading);
  for (const Value& entry : entries) {
    lines.push_back(format("- {}", entry.get("summary").or_else(entry["content"])));
  }
}

}  // namespace

void get_relevant(const Request& request) {
  const auto& [agent, context, session_id, store] = request;
  const Argument scope = "session_id"_a = namespace_of(session_id);
  const Value found =
      store.call("search", context.user_message(), scope, "limit"_a = kMostMemories);
  const Value learned = store.call("get_error_patterns", scope, "limit"_a = kMostErrors);
  const Value preferred = store.call("get_preferences", scope);

  const List memories = as_maps(found, {"content", "key", "summary"});
  const List errors = as_maps(learned, {"content"});
  const List preferences = as_maps(preferred.slice(-kMostPreferences), {"content"});
  context.set_result(
      "relevant_memories",
      Map{{"global", memories}, {"error_patterns", errors}, {"preferences", preferences}});

  std::vector<Text> lines;
  add_section(lines, "## user preferences", preferences);
  add_section(lines, "\n## Historical errors (avoid repeating)", errors);
  add_section(lines, "\n## Related experience", memories);
  if (!lines.empty()) context.set_result("memory_context_prompt", join("\n", lines));
}

Task<List> recall_memory(host::Agent self, Value keyword, Value time_point, Value session_id,
                         Value limit) {
  const Value store = self.memory();
  if (!store) co_return List();

  const Text start_time = start_time_of(time_point);
  if (start_time || keyword) {
    const Value items =
        store.call("search_by_time_range", "session_id"_a = session_id, "start_time"_a = start_time,
                   "keyword"_a = keyword, "limit"_a = limit);
    if (items) co_return recalled(items);
  }
  if (!keyword) co_return List();
  co_return recalled(store.call("search", "query"_a = keyword, "session_id"_a = session_id,
                                "limit"_a = limit, "mode"_a = "hybrid"));
}

}  // namespace orvalle::recall_agent
