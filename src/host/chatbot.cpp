#include "host/chatbot.hpp"

#include "support/asyncio.hpp"

namespace orvalle::host {
namespace {

bool aiohttp_loads() {
  try {
    import_module("aiohttp");
    return true;
  } catch (const Exception&) {  // a broken installation must not keep the channel from loading
    return false;
  }
}

}  // namespace

Value ChatBot::deliver(const ChatMessage& message) const {
  const auto record = [&](auto... more) {
    return this_module().call(
        "ChatMessage", "platform"_a = attr("platform_name"), "chat_id"_a = message.chat_id,
        "user_id"_a = message.user_id, "username"_a = message.username, "text"_a = message.text,
        "is_group"_a = message.is_group, more..., "raw_data"_a = message.raw_data);
  };
  return call("_handle_message",
              message.reply_to ? record("reply_to"_a = *message.reply_to) : record());
}

Task<> idle_while_running(ChatBot bot) {
  while (bot.running()) co_await asyncio::sleep(1);
}

bool require_aiohttp(const ChatBot& bot) {
  if (this_module().attr("HAS_AIOHTTP")) return true;
  bot.logger().error("Please install aiohttp: pip install aiohttp");
  return false;
}

Class chatbot_class(const Module& module, const char* class_name, const char* platform_name) {
  for (const char* name : {"BaseChatBot", "ChatMessage", "ChatResponse"}) {
    module.set_attr(name, import_from("chatbot.base", name));
  }
  module.set_attr("HAS_AIOHTTP", aiohttp_loads());
  return Class(module, class_name, module.attr("BaseChatBot")).attr("platform_name", platform_name);
}

}  // namespace orvalle::host
