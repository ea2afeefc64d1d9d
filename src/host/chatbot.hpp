// The host's chat-bot framework, `chatbot.base`.
#pragma once

#include "host/logger.hpp"
#include "support/classes.hpp"
#include "support/text.hpp"

namespace orvalle::host {

// An incoming message. The channel that delivers it adds its own platform name.
struct ChatMessage {
  Value chat_id;
  Value user_id;
  Value username;
  Value text;
  bool is_group;
  std::optional<Value> reply_to;
  Value raw_data;
};

// A channel, as far as the framework's base class defines it. A method takes this, or a view
// derived from it, as its `self`.
class ChatBot : public Value {
 public:
  static constexpr const char* kTypeName = "BaseChatBot";
  static bool accepts(const Value&) noexcept { return true; }  // judged by its attributes
  ChatBot(Unchecked, Value bot) : Value(std::move(bot)) {}

  Value token() const { return attr("token"); }
  Value config() const { return attr("config"); }
  Logger logger() const { return Logger(attr("logger")); }

  bool running() const { return attr("_running").as<bool>(); }
  void set_running(bool running) const { set_attr("_running", running); }

  // Hands a message to the framework: an awaitable that lasts for the whole turn, answer included.
  Value deliver(const ChatMessage& message) const;
};

// Returns within a second of the channel being stopped.
Task<> idle_while_running(ChatBot bot);

// Both channels speak through aiohttp. Logs how to get it when the module's HAS_AIOHTTP is false.
bool require_aiohttp(const ChatBot& bot);

// Gives the module the framework's three classes and HAS_AIOHTTP, and begins a subclass of
// `BaseChatBot`; add `start`, `stop` and `send_message` and publish it.
Class chatbot_class(const Module& module, const char* class_name, const char* platform_name);

}  // namespace orvalle::host
