#include "agents/recall_agent/transcript.hpp"

namespace orvalle::recall_agent {
namespace {

constexpr int kLongestLine = 500;

Value content_of(const Value& entry) { return entry.attr("content").or_else(""); }

// What the user wrote, on one line and without the channel's own "[TOVU ...]" headers.
Text own_words(const Text& message) {
  std::vector<Text> lines = message.split("\n");
  std::erase_if(lines, [](const Text& line) {
    const Text bare = line.strip();
    return bare.empty() || bare.starts_with("[TOVU");
  });
  return join(" ", lines);
}

// The host files a reply under "reply" or no key, and save_conversation under "conv_assistant".
bool is_reply(const Value& entry) {
  const Value key = entry.attr("key", None);
  return !key || key == "reply" || key == "conv_assistant";
}

}  // namespace

std::vector<Text> transcript_of(const Value& entries) {
  std::vector<Text> lines;
  for (const Value& entry : entries) {
    const Value role = entry.attr("role");
    if (role == "user") {
      lines.push_back(
          format("[user] {}", own_words(content_of(entry).as<Text>()).head(kLongestLine)));
    } else if (role == "assistant" && is_reply(entry)) {
      lines.push_back(format("[assistant] {}", content_of(entry).slice(0, kLongestLine)));
    }
  }
  return lines;
}

}  // namespace orvalle::recall_agent
