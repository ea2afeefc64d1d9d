#include "chatbot/qq_link/events.hpp"

#include "chatbot/qq_link/cq_code.hpp"
#include "chatbot/qq_link/credentials.hpp"
#include "support/asyncio.hpp"
#include "support/json.hpp"

namespace orvalle::qq_link {
namespace {

constexpr int kReconnectSeconds = 5;

// Nothing for an event that is not meant for the bot. Throws for a malformed one.
std::optional<host::ChatMessage> message_of(const Bot& bot, const Value& event) {
  const Value content = event.get("message", "");
  const bool is_group = event.get("message_type") == "group";
  if (is_group && !cq::mentions(content, bot.self_id())) return std::nullopt;

  const Text text = cq::plain_text(event.get("raw_message", content).as<Text>());
  if (text.empty()) return std::nullopt;

  const Text user_id = event.get("user_id", "").str();
  return host::ChatMessage{.chat_id = is_group ? event.get("group_id", "").str() : user_id,
                           .user_id = user_id,
                           .username = event.get("sender", Map()).get("nickname", ""),
                           .text = text,
                           .is_group = is_group,
                           .reply_to = event.get("message_id", "").str(),
                           .raw_data = event};
}

void report(const Bot& bot, const Exception& error) {
  bot.logger().error("QQ WebSocket Exception: " + without_credentials(error));
}

Task<> take_turn(Bot bot, Value event) {
  bot.set_in_turn(true);
  const Finally finish([&] { bot.set_in_turn(false); });
  try {
    co_await bot.call("_handle_event", event);
  } catch (const Exception& error) {
    message_of(bot, event);  // throws again if the event was at fault, and not the framework
    report(bot, error);
  }
}

Task<> read_frames(Value socket, Bot bot, Value session) {
  bot.logger().info("QQ WebSocket connected: " + without_credentials(bot.ws_url()));
  const Value kinds = import_from("aiohttp", "WSMsgType");
  const Value text = kinds.attr("TEXT");
  const Value endings = tuple_of(kinds.attr("CLOSE"), kinds.attr("CLOSING"), kinds.attr("CLOSED"),
                                 kinds.attr("ERROR"));
  while (true) {
    const Value frame = co_await socket.call("receive");
    const Value kind = frame.attr("type");
    if (kind == text) {
      const Value event = json::parse(frame.attr("data"));
      if (event.get("post_type") == "message") co_await take_turn(bot, event);
      // Frames that were buffered when the channel stopped could no longer be answered.
      if (!bot.running() && session.attr("closed")) co_return;
    } else if (endings.contains(kind)) {
      co_return;
    }
  }
}

}  // namespace

Task<> listen(Bot bot) {
  if (!bot.ws_url()) co_return;
  while (bot.running()) {
    try {
      const Value session = bot.session();
      co_await async_with(session.call("ws_connect", bot.ws_url()), read_frames, bot, session);
      continue;
    } catch (const Exception& error) {
      report(bot, error);
    }
    if (bot.running()) co_await asyncio::sleep(kReconnectSeconds);
  }
}

Task<> handle_event(Bot bot, Value event) {
  if (const auto message = message_of(bot, event)) co_await bot.deliver(*message);
}

}  // namespace orvalle::qq_link
