#include "chatbot/whatsapp_link/channel.hpp"

#include "chatbot/whatsapp_link/bridge_process.hpp"
#include "support/asyncio.hpp"

namespace orvalle::whatsapp_link {
namespace {

constexpr int kQrPolls = 60;
constexpr double kQrPollSeconds = 0.5;

}  // namespace

void construct(const Bot& bot, const Map& settings) {
  super("WhatsAppBot", bot).call("__init__", spread(settings));
  bot.set_attr("_phone_number_id", bot.config().get("phone_number_id", ""));
  bot.set_attr("_verify_token", bot.config().get("verify_token", ""));
  bot.set_qr_code("");
  bot.set_connected(false);
  bot.set_attr("_bridge_process", None);
  bot.set_attr("_bridge_mode", !bot.phone_number_id());
  prepare_bridge(bot);
}

Task<> start(Bot bot) {
  const char* const mode = bot.bridge_mode() ? "_start_bridge_mode" : "_start_cloud_mode";
  co_await bot.call(mode);
}

Task<> stop(Bot bot) {
  bot.set_running(false);
  bot.set_connected(false);
  co_await stop_bridge(bot);
  bot.logger().info("WhatsApp Bot stopped");
}

Task<Value> send_message(Bot bot, Value response) {
  const Value chat_id = response.attr("chat_id", None);
  if (!bot.connected() || !chat_id) co_return false;
  const char* const transport = bot.bridge_mode() ? "_send_via_bridge" : "_send_via_cloud_api";
  co_return co_await bot.call(transport, chat_id, response.attr("text"));
}

Value get_qr_code(const Bot& bot) { return bot.qr_code(); }

Task<Value> generate_qr_code(Bot bot) {
  if (!bot.bridge_mode()) {
    bot.logger().info("Cloud API mode does not need QR code");
    co_return "";
  }
  if (!bot.qr_code() && !bridge_is_alive(bot)) {
    start_bridge_in_background(bot);
    for (int poll = 0; poll < kQrPolls; ++poll) {
      co_await asyncio::sleep(kQrPollSeconds);
      if (bot.qr_code() || bot.connected()) break;
    }
  }
  co_return bot.qr_code();
}

}  // namespace orvalle::whatsapp_link
