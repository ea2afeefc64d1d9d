#include "chatbot/whatsapp_link/bridge_protocol.hpp"

#include "support/errors.hpp"
#include "support/json.hpp"

namespace orvalle::whatsapp_link {
namespace {

constexpr int kLongestLoggedLine = 100;

void set_link(const Bot& bot, bool connected) {
  bot.set_connected(connected);
  bot.config().set("connection_status", connected ? "connected" : "disconnected");
}

void follow_link(const Bot& bot, const Value& type, const Value& event) {
  if (type == "qr") {
    bot.set_qr_code(event.get("qr", ""));
    bot.logger().info("QR code generated, waiting for scan...");
  } else if (type == "connected") {
    const Value phone = event.get("phone", "");
    set_link(bot, true);
    bot.config().set("connected_phone", phone);
    bot.logger().info(format("WhatsApp connectioned: {} ({})", event.get("name", ""), phone));
  } else if (type == "disconnected") {
    set_link(bot, false);
    bot.logger().warning(format("WhatsApp disconnected: {}", event.get("reason", "unknown")));
  }
}

std::optional<host::ChatMessage> message_of(const Value& event) {
  const Value from = event.get("from");
  const Value text = event.get("text");
  if (!from || !text) return std::nullopt;
  const Text sender = from.as<Text>();
  return host::ChatMessage{.chat_id = sender,
                           .user_id = sender,
                           .username = event.get("pushname").or_else(sender.split("@", 1).front()),
                           .text = text,
                           .is_group = sender.contains("@g.us"),
                           .raw_data = event};
}

// Nothing for a blank line, or for whatever else the bridge's libraries print.
std::optional<Value> event_of(const Bot& bot, const Bytes& bytes) {
  const Text line = bytes.decode("replace").strip();
  if (line.empty()) return std::nullopt;
  try {
    return json::parse(line);
  } catch (const ValueError&) {
    bot.logger().debug(format("non-JSON output: {}", line.head(kLongestLoggedLine)));
    return std::nullopt;
  }
}

// A slow turn can keep a reader at work after its child has been replaced. The messages that it
// still holds are delivered, but the state of the link is no longer its business.
bool is_current(const Bot& bot, const Value& child) { return bot.bridge_process().same_as(child); }

Task<> handle_line(Bot bot, Value child, Bytes line) {
  const std::optional<Value> event = event_of(bot, line);
  if (!event) co_return;
  const Value type = event->get("type");
  if (type == "message") {
    if (const auto message = message_of(*event)) co_await bot.deliver(*message);
  } else if (type == "error") {
    bot.logger().error(format("bridge error: {}", event->get("error", "")));
  } else if (is_current(bot, child)) {
    follow_link(bot, type, *event);
  }
}

void report(const Bot& bot, const Exception& error) {
  bot.logger().error(format("bridge output read Exception: {}", error));
}

// Empty at the end of the stream.
Task<Bytes> next_line(Bot bot, Value stream) {
  try {
    const Value line = co_await stream.call("readline");
    co_return line.as<Bytes>();
  } catch (const ValueError& error) {  // a line over the limit, which the stream has dropped
    report(bot, error);
    co_return Bytes("\n");
  } catch (const Exception& error) {  // a broken stream would fail the same way for ever
    report(bot, error);
    co_return Bytes();
  }
}

// One of the child's standard streams; None without a child.
Value stream_of(const Value& child, const char* name) { return child.attr(name, None); }

}  // namespace

Task<> read_bridge_output(Bot bot) {
  const Value child = bot.bridge_process();
  const Value output = stream_of(child, "stdout");
  if (output.is_none()) co_return;
  while (bot.running()) {
    const Bytes line = co_await next_line(bot, output);
    if (!line) {
      if (is_current(bot, child)) forget_link(bot);
      co_return;
    }
    try {
      co_await handle_line(bot, child, line);
    } catch (const Exception& error) {
      report(bot, error);
    }
  }
}

Task<bool> send_via_bridge(Bot bot, Value chat_id, Value text) {
  const Value input = stream_of(bot.bridge_process(), "stdin");
  if (input.is_none()) co_return false;
  try {
    // Escaped to ASCII, so that no reader can take U+2028 for the end of the line. One write keeps
    // concurrent commands apart.
    const Map command{{"action", "send"}, {"to", chat_id}, {"text", text}};
    input.call("write", format("{}\n", library("json").call("dumps", command)).encode());
    co_await input.call("drain");
    co_return true;
  } catch (const Exception& error) {
    bot.logger().error(format("bridge send failed: {}", error));
    co_return false;
  }
}

void forget_link(const Bot& bot) {
  set_link(bot, false);
  bot.set_qr_code("");
}

}  // namespace orvalle::whatsapp_link
