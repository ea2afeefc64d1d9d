#include "agents/recall_agent/actions.hpp"

#include <algorithm>

#include "agents/recall_agent/entries.hpp"
#include "host/logger.hpp"

namespace orvalle::recall_agent {
namespace {

constexpr const char* kSavedRoles[] = {"user", "assistant", "system", "tool"};
constexpr int kMostMessages = 50;
constexpr int kMostProgressEntries = 100;
constexpr int kLongestHit = 2000;
constexpr double kProgressImportance = 0.7;

bool is_saved_role(const Value& role) {
  return std::ranges::any_of(kSavedRoles, [&](const char* saved) { return role == saved; });
}

}  // namespace

void save_conversation(const Request& request) {
  const auto& [agent, context, session_id, store] = request;
  for (const Value& message : List::from(context.history())) {
    const Value role = message.attr("role");
    if (!is_saved_role(role)) continue;
    store.call("add_session", "session_id"_a = session_id, "role"_a = role,
               "content"_a = message.attr("content"), "key"_a = Value("conv_") + role);
  }
  const Value settings = agent.config().attr("memory");
  store.call("prune_conversation", session_id, settings.attr("max_session"));
  host::logger().debug(format("Conversation saved to session memory (session={})", session_id));
}

void get_context(const Request& request) {
  const auto& [agent, context, session_id, store] = request;
  const Value entries = store.call("get_conversation", session_id, "limit"_a = kMostMessages);
  context.set_result("conversation_context", as_maps(entries, {"role", "content"}));
  host::logger().debug(format("loaded conversation context: {} items/entries", entries.size()));
}

void save_progress(const Request& request) {
  const auto& [agent, context, session_id, store] = request;
  if (const Value progress = context.input("progress_data", Map()); progress.is<Map>()) {
    for (const auto& [key, value] : progress.items()) {
      store.call("add_working_memory", "session_id"_a = session_id, "key"_a = key,
                 "content"_a = value.is<Text>() ? value : value.str(),
                 "importance"_a = kProgressImportance);
    }
  }
  const Value state = context.working_memory();
  store.call("add_working_memory", "session_id"_a = session_id, "key"_a = "task_status",
             "content"_a = state.get("task_status", "in progress"), "metadata"_a = state,
             "importance"_a = kProgressImportance);
  host::logger().debug(format("Work progress saved (session={})", session_id));
}

void get_progress(const Request& request) {
  const auto& [agent, context, session_id, store] = request;
  const Value entries =
      store.call("_query_memories", "session_id"_a = session_id, "limit"_a = kMostProgressEntries);
  context.set_result("task_progress", as_maps(entries, {"key", "content", "metadata"}));
  host::logger().debug(format("loadedwork progress: {} items/entries", entries.size()));
}

void search(const Request& request) {
  const auto& [agent, context, session_id, store] = request;
  const Value hits =
      store.call("search", context.input("search_query", context.user_message()),
                 "session_id"_a = session_id, "limit"_a = context.input("search_limit", 10));
  const List results =
      as_maps(hits, {"id", "key", "content", "summary", "importance", "created_at"});
  for (const Value& result : results) {
    result.set("content", result["content"].slice(0, kLongestHit));
  }
  context.set_result("search_results", results);
}

void record_error(const Request& request) {
  const auto& [agent, context, session_id, store] = request;
  const Value error = context.input("error");
  if (!error) return;
  store.call("record_error_pattern", "error"_a = error, "fix"_a = context.input("fix"),
             "session_id"_a = session_id);
}

void save_preference(const Request& request) {
  const Value name = request.context.input("pref_key");
  const Value value = request.context.input("pref_value");
  if (!name || !value) return;
  request.store.call("add_global", "session_id"_a = kSharedNamespace, "key"_a = kPreferenceKey,
                     "content"_a = format("{}: {}", name, value),
                     "summary"_a = format("{}={}", name, value),
                     "importance"_a = kPreferenceImportance);
}

}  // namespace orvalle::recall_agent
