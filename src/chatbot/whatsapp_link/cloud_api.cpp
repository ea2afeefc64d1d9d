#include "chatbot/whatsapp_link/cloud_api.hpp"

#include "support/aiohttp.hpp"
#include "support/errors.hpp"

namespace orvalle::whatsapp_link {
namespace {

constexpr int kLongestText = 4096;
constexpr int kLongestLoggedBody = 200;

Map send_options(const Bot& bot, const Value& chat_id, const Text& text) {
  const Map headers{{"Authorization", format("Bearer {}", bot.token())},
                    {"Content-type", "application/json"}};
  const Map body{{"messaging_product", "whatsapp"},
                 {"to", chat_id},
                 {"type", "text"},
                 {"text", Map{{"body", text.head(kLongestText)}}}};
  return {{"headers", headers}, {"json", body}};
}

Map names_by_id(const Value& contacts) {
  const Map names;
  for (const Value& contact : contacts) {
    names.set(contact.get("wa_id", ""), contact.get("profile", Map()).get("name", ""));
  }
  return names;
}

host::ChatMessage message_of(const Value& item, const Map& names) {
  const Value sender = item.get("from", "");
  const Value id = item.get("id", "");
  return {.chat_id = sender,
          .user_id = sender,
          .username = names.get(sender, sender),
          .text = item.get("text", Map()).get("body", ""),
          .is_group = false,
          .reply_to = id,
          .raw_data = Map{{"timestamp", item.get("timestamp", "")}, {"msg_id", id}}};
}

void report(const Bot& bot, const Exception& error) {
  bot.logger().error(format("processing webhook event failed: {}", error));
}

Task<> deliver_change(Bot bot, Value change) {
  const Value content = change.get("value", Map());
  const Map names = names_by_id(content.get("contacts", List()));
  for (const Value& item : content.get("messages", List())) {
    if (item.get("type") != "text") continue;
    const host::ChatMessage message = message_of(item, names);
    try {
      co_await bot.deliver(message);
    } catch (const Exception& error) {
      report(bot, error);
    }
  }
}

}  // namespace

Task<> start_cloud_mode(Bot bot) {
  if (!bot.token()) {
    bot.logger().error("WhatsApp Access token not configured");
  } else if (!bot.phone_number_id()) {
    bot.logger().error("Cloud API mode requires configuring phone_number_id");
  } else {
    bot.logger().info("WhatsApp Cloud API mode started");
    bot.set_connected(true);
    co_await host::idle_while_running(bot);
  }
}

Task<bool> send_via_cloud_api(Bot bot, Value chat_id, Value text) {
  if (!host::require_aiohttp(bot)) co_return false;
  try {
    const Text url = format("https://graph.facebook.com/v18.0/{}/messages", bot.phone_number_id());
    const Map options = send_options(bot, chat_id, text.as<Text>());
    const auto response = co_await aiohttp::request_once("POST", url, options);
    if (response.status() == 200) co_return true;
    const Text body = co_await response.text();
    bot.logger().error(
        format("WhatsApp send failed ({}): {}", response.status(), body.head(kLongestLoggedBody)));
  } catch (const Exception& error) {
    bot.logger().error(format("Cloud API send failed: {}", error));
  }
  co_return false;
}

Value verify_webhook(const Bot& bot, const Value& mode, const Value& token,
                     const Value& challenge) {
  const Value expected = bot.attr("_verify_token");
  return expected && mode == "subscribe" && token == expected ? challenge : None;
}

Task<> handle_webhook_event(Bot bot, Value payload) {
  try {
    for (const Value& entry : payload.get("entry", List())) {
      for (const Value& change : entry.get("changes", List())) co_await deliver_change(bot, change);
    }
  } catch (const Exception& error) {
    report(bot, error);
  }
}

}  // namespace orvalle::whatsapp_link
