#include "chatbot/qq_link/cq_code.hpp"

namespace orvalle::qq_link::cq {
namespace {

Text without_codes(const Text& message) {
  const Text opening = "[CQ:";
  std::vector<Text> kept;
  std::size_t copied = 0;
  for (std::size_t from = 0; const auto start = message.find(opening, from);) {
    const std::size_t content = *start + opening.size();
    const auto closing = message.find("]", content);
    if (!closing) break;
    from = *closing + 1;
    if (*closing == content) continue;  // "[CQ:]" is no code
    if (copied < *start) kept.push_back(message.slice(copied, *start));
    copied = from;
  }
  if (copied == 0) return message;
  kept.push_back(message.slice(copied));
  return kept.size() == 1 ? kept.front() : join("", kept);
}

Text unescape(const Text& text) {
  if (!text.find("&")) return text;
  return text.replace("&#91;", "[").replace("&#93;", "]").replace("&amp;", "&");
}

// A parameter value ends at a comma, too.
Text escape_parameter(const Text& value) { return escape(value).replace(",", "&#44;"); }

}  // namespace

Text plain_text(const Text& message) { return unescape(without_codes(message).strip()); }

Text escape(const Text& plain) {
  return plain.replace("&", "&amp;").replace("[", "&#91;").replace("]", "&#93;");
}

bool mentions(const Value& message, const Value& user_id) {
  return message.is<Text>() && message.contains(Text("[CQ:at,qq=") + user_id.str() + Text("]"));
}

Text reply_to(const Value& message_id) {
  return Text("[CQ:reply,id=") + escape_parameter(message_id.str()) + Text("]");
}

}  // namespace orvalle::qq_link::cq
