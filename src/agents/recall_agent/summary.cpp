#include "agents/recall_agent/summary.hpp"

#include "agents/recall_agent/entries.hpp"
#include "agents/recall_agent/transcript.hpp"
#include "host/llm.hpp"
#include "host/logger.hpp"
#include "host/utils.hpp"
#include "support/errors.hpp"

namespace orvalle::recall_agent {
namespace {

constexpr std::size_t kFewestEntries = 5;
constexpr std::size_t kFewestLines = 3;
constexpr double kSecondsBetweenSummaries = 5 * 60;
constexpr int kSessionTagLength = 8;
constexpr int kLongestInsightSummary = 200;
constexpr double kInsightImportance = 0.6;
constexpr double kIntentImportance = 0.9;

double seconds_since(const Value& iso_time) {
  const Value datetime = library("datetime").attr("datetime");
  const Value elapsed =
      datetime.call("fromisoformat", host::timestamp()) - datetime.call("fromisoformat", iso_time);
  return elapsed.call("total_seconds").as<double>();
}

bool was_just_summarized(const Value& store, const Value& session_id) {
  const Value newest =
      store.call("_query_memories", "session_id"_a = session_id, "key"_a = "conversation_summary",
                 "limit"_a = 1, "order_by"_a = "created_at DESC");
  if (!newest) return false;
  try {
    return seconds_since(newest[0].attr("created_at")) < kSecondsBetweenSummaries;
  } catch (const Exception&) {
    return false;  // a time that cannot be read must not block the session's summaries for good
  }
}

// Nothing, with the reason logged, when the conversation is not worth a model call.
std::optional<Text> conversation_to_summarize(const Value& store, const Value& session_id,
                                              const Value& entries) {
  const auto skip = [](const char* reason) {
    host::logger().debug(reason);
    return std::nullopt;
  };
  if (entries.size() < kFewestEntries) {
    return skip("Conversation too short, no summarization needed");
  }
  const std::vector<Text> lines = transcript_of(entries);
  if (lines.size() < kFewestLines) {
    return skip("filtered conversation too short, no summarization needed");
  }
  if (was_just_summarized(store, session_id)) {
    return skip("summary already exists within 5 minutes, skipping duplicate summarization");
  }
  return join("\n", lines);
}

// Models write null for a field that they have nothing to put in.
Value field(const Value& reply, const char* name, const Value& fallback) {
  const Value value = reply.get(name);
  return value.is_none() ? fallback : value;
}

// The key points on one line. A lone point often comes without a list around it.
std::optional<Text> key_points_of(const Value& reply) {
  const Value points = reply.get("key_points");
  if (!points) return std::nullopt;
  return points.is<Text>() ? points.as<Text>() : join("; ", points);
}

void save_preferences(const Value& store, const Text& scope, const Value& preferences) {
  for (const auto& [name, value] : preferences.items()) {
    store.call("add_global", "session_id"_a = scope, "key"_a = kPreferenceKey,
               "content"_a = format("{}: {}", name, value), "importance"_a = kPreferenceImportance);
  }
}

void save_errors(const Value& store, const Value& lessons) {
  for (const Value& lesson : lessons) {
    store.call("record_error_pattern", "error"_a = lesson.get("error", ""),
               "fix"_a = lesson.get("fix", ""));
  }
}

void save_insight(const Value& store, const Text& scope, const Value& session_id,
                  const Text& key_points) {
  store.call("add_global", "session_id"_a = scope, "key"_a = "conversation_insight",
             "content"_a = format("[{}] {}", session_id.slice(0, kSessionTagLength), key_points),
             "summary"_a = key_points.head(kLongestInsightSummary),
             "importance"_a = kInsightImportance);
}

void save_intents(const Value& store, const Value& session_id, const Value& intents) {
  for (const Value& item : intents) {
    if (!item.is<Map>() || !item.get("intent")) continue;
    store.call("save_user_intent", "session_id"_a = session_id, "intent"_a = item["intent"],
               "context"_a = item.get("context", ""), "importance"_a = kIntentImportance);
  }
}

// Stores all that the model's reply holds, and gives its summary with the key points.
Value file_reply(const Value& store, const Value& session_id, const Value& reply) {
  const Value summary = field(reply, "summary", "");
  store.call("save_summary", "session_id"_a = session_id, "summary"_a = summary);

  const Text scope = namespace_of(session_id);
  save_preferences(store, scope, field(reply, "preferences", Map()));
  save_errors(store, field(reply, "errors_learned", List()));
  const std::optional<Text> key_points = key_points_of(reply);
  if (key_points) save_insight(store, scope, session_id, *key_points);
  save_intents(store, session_id, reply.get("user_intents").or_else(List()));

  return key_points ? summary + format("\nkey points: {}", *key_points) : summary;
}

}  // namespace

Task<> summarize(host::Agent self, host::AgentContext context, Value session_id) {
  const Value store = self.memory();
  if (!store || !self.llm()) co_return;
  const Value entries = store.call("get_recent_for_summary", session_id);
  const std::optional<Text> conversation = conversation_to_summarize(store, session_id, entries);
  if (!conversation) co_return;

  const List messages =
      host::chat_messages(self.attr("SUMMARY_PROMPT"),
                          Text("Please summarize the following conversation:\n\n") + *conversation);
  const Value reply = co_await self.ask_for_json(messages);
  if (reply.contains("error")) co_return;

  // The host may have given the agent another store while the model was thinking.
  context.set_result("summary_result", file_reply(self.memory(), session_id, reply));
  context.set_result("summarized_count", entries.size());
  host::logger().info(format(
      "Conversation incremental summary completed (session={}, entries={}, short-term memory no longer cleared)",
      session_id, entries.size()));
}

}  // namespace orvalle::recall_agent
