#include "core/prompt_budget/compression.hpp"

#include <algorithm>

#include "core/prompt_budget/json_scan.hpp"
#include "core/prompt_budget/settings.hpp"
#include "host/utils.hpp"
#include "support/containers.hpp"
#include "support/errors.hpp"
#include "support/json.hpp"

namespace orvalle::prompt_budget {
namespace {

constexpr const char* kPriorityKeys[] = {"success", "error",   "message",    "result",
                                         "output",  "summary", "key_points", "status",
                                         "content", "url",     "title"};
constexpr std::int64_t kLongestPriorityText = 500;
constexpr std::int64_t kLongestOtherValue = 300;
constexpr std::int64_t kRoomToBegin = 200;  // other fields are taken only with more room than this,
constexpr std::int64_t kRoomToGoOn = 100;   // and until there is less than this
constexpr std::int64_t kFieldOverhead = 10;
constexpr std::int64_t kItemsShown = 5;
constexpr std::int64_t kDeepest = 3;
constexpr std::int64_t kMarkerRoom = 50;  // at each side of a cut

Text abridge(const Text& text, std::int64_t limit) { return text.head(limit) + "..."; }

Map priority_fields(const Map& object) {
  const Map kept;
  for (const char* key : kPriorityKeys) {
    const std::optional<Value> value = object.find(key);
    if (!value) continue;
    const bool is_long = value->is<Text>() && exceeds(*value, kLongestPriorityText);
    kept.set(key, is_long ? abridge(value->as<Text>(), kLongestPriorityText) : *value);
  }
  return kept;
}

// The value's text, of which only the first `wanted` characters are sure to be right. That spares
// rendering thousands of rows in order to show three.
Text beginning_of(const Value& value, std::int64_t wanted) {
  if (value.is<Text>()) return value.as<Text>();
  for (std::int64_t count = 8; value.is<List>() && exceeds(value, count); count *= 4) {
    const Text text = json::dump(value.slice(0, count));
    if (exceeds(text, wanted)) return text;
  }
  return json::dump(value);
}

// A value that is too long turns into the beginning of its text, whatever its type.
void add_other_fields(const Map& kept, const Map& object, std::int64_t room) {
  for (const Value& key : object) {
    if (kept.contains(key)) continue;
    Value value = object[key];
    Text text = beginning_of(value, kLongestOtherValue);
    if (exceeds(text, kLongestOtherValue)) value = text = abridge(text, kLongestOtherValue);
    kept.set(key, value);
    room -= std::ssize(key) + std::ssize(text) + kFieldOverhead;
    if (room < kRoomToGoOn) return;
  }
}

Text compress_object(const Map& object, std::int64_t limit) {
  const Map kept = priority_fields(object);
  const Text essentials = json::dump(kept);
  if (kept.size() == object.size() || limit <= std::ssize(essentials) + kRoomToBegin) {
    return essentials;
  }
  add_other_fields(kept, object, limit - std::ssize(essentials));
  return json::dump(kept);
}

Text abridge_array(const Value& first_items, std::size_t total, std::int64_t limit) {
  Text shown = json::dump(first_items);
  if (exceeds(shown, limit)) shown = host::truncate_str(shown, limit);
  return format("{}, ... (total {} items)]", shown.rstrip("]"), total);
}

Text compress_array(const Value& array, std::int64_t limit) {
  if (!exceeds(array, kItemsShown)) return json::dump(array);
  return abridge_array(array.slice(0, kItemsShown), array.size(), limit);
}

// The marker tells by how much the text is over the limit, which is less than what is left out.
Text head_and_tail(const Text& text, std::int64_t limit) {
  const std::int64_t half = std::max<std::int64_t>(limit / 2 - kMarkerRoom, 0);
  return format("{}\n... [omitted {} chars] ...\n{}", text.head(half), Value(text.size()) - limit,
                text.tail(half));
}

std::optional<Value> compress_as_json(const Text& text, std::int64_t limit) {
  if (!may_be_json(text)) return std::nullopt;
  try {
    // Of a long array only the first items are shown, so the others need not become objects.
    if (const std::optional<ArrayHead> head = head_of_array(text, kItemsShown)) {
      return abridge_array(json::parse(head->items), head->total, limit);
    }
    return this_module().call("_compress_json", json::parse(text), limit);
  } catch (const ValueError&) {  // bad JSON, or an integer with too many digits
  } catch (const RecursionError&) {
  } catch (const TypeError&) {
  }
  return std::nullopt;
}

}  // namespace

Value compress_tool_output(const Value& content, const Value& max_chars) {
  if (!content) return content;
  const std::int64_t limit = to_limit(max_chars);
  if (!exceeds(content, limit)) return content;
  const Text text = content.as<Text>();
  if (std::optional<Value> compressed = compress_as_json(text, limit)) return *compressed;
  return head_and_tail(text, limit);
}

Text compress_json(const Value& data, const Value& max_chars, std::int64_t depth) {
  const std::int64_t limit = to_limit(max_chars);
  if (depth <= kDeepest) {
    if (data.is<Map>()) return compress_object(data.as<Map>(), limit);
    if (data.is<List>()) return compress_array(data, limit);
  }
  return host::truncate_str(json::dump(data), limit);
}

}  // namespace orvalle::prompt_budget
