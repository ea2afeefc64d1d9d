#include "core/prompt_budget/history.hpp"

#include <algorithm>

#include "core/prompt_budget/settings.hpp"
#include "support/errors.hpp"
#include "support/text.hpp"

namespace orvalle::prompt_budget {
namespace {

constexpr std::ptrdiff_t kFewestKept = 3;
constexpr const char* kToolOutputMarkers[] = {"[Execution result]", "tool_result", "```output",
                                              "[tool call result]"};

struct MessageLimits {
  std::int64_t tool_output;
  std::int64_t reply;
};

// The two fields that an item has, by attribute or else by key. Neither name is a method of dict,
// so a plain dict is read by key without a look-up of the attribute.
enum class Field { content, role };

Value field_of(const Value& item, Field field) {
  const Value name = field == Field::content ? "content" : "role";
  if (Map::is_plain(item)) return item.get(name, "");
  return item.has_attr(name) ? item.attr(name) : item.get(name, "");
}

bool is_tool_output(const Value& content) {
  return std::ranges::any_of(kToolOutputMarkers,
                             [&](const char* marker) { return content.contains(marker); });
}

// Nothing when the content may stay as it is.
std::optional<Value> shorten(const Value& content, const Value& role, const MessageLimits& limits) {
  if (exceeds(content, limits.tool_output) && (role == "tool" || role == "user") &&
      is_tool_output(content)) {
    Value compressed = this_module().call("compress_tool_output", content, limits.tool_output);
    if (compressed.size() < content.size()) return compressed;
  } else if (exceeds(content, limits.reply) && role == "assistant") {
    return content.as<Text>().head(limits.reply) + "\n... [Output compressed]";
  }
  return std::nullopt;
}

Value with_content(const Value& item, const Value& content) {
  if (item.is<Map>()) {
    const Map copy = Map::from(item);
    copy.set("content", content);
    return copy;
  }
  if (item.has_attr("__dataclass_fields__")) {
    return library("dataclasses").call("replace", item, "content"_a = content);
  }
  if (!item.has_attr("content")) return item;

  Value result = item;
  try {
    result = library("copy").call("copy", item);
    result.set_attr("content", content);
  } catch (const Exception&) {
    item.set_attr("content", content);
  }
  return result;
}

std::vector<Value> last_items(const Value& messages, std::int64_t count) {
  if (count < 0) return {};
  return messages.slice(-count).as<std::vector<Value>>();
}

}  // namespace

std::int64_t content_length(const Value& item) {
  return std::ssize(field_of(item, Field::content));
}

Value as_message(const Value& item) {
  if (Map::is_plain(item)) return item;  // dict has no method to_dict
  return item.has_attr("to_dict") ? item.call("to_dict") : item;
}

List select_recent_messages(const Value& self, const Value& messages, const Value& max_count,
                            const Value& max_chars) {
  if (!messages) return {};
  const Value config = self.attr("config");
  const MessageLimits limits{.tool_output = to_limit(config.attr("tool_output_max_chars")),
                             .reply = to_limit(config.attr("max_message_chars"))};

  std::vector<Value> items = last_items(messages, to_limit(max_count));
  std::int64_t total = 0;
  for (Value& item : items) {
    const Value content = field_of(item, Field::content);
    const std::optional<Value> shorter = shorten(content, field_of(item, Field::role), limits);
    if (shorter) item = with_content(item, *shorter);
    total += shorter ? content_length(item) : std::ssize(content);  // not every item can be changed
  }

  const std::int64_t budget = to_limit(max_chars);
  auto oldest = items.begin();
  while (total > budget && items.end() - oldest > kFewestKept) total -= content_length(*oldest++);
  return list_of(std::span(oldest, items.end()));
}

}  // namespace orvalle::prompt_budget
