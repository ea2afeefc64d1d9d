// What the channel and the bridge say to each other: one JSON object a line, in UTF-8.
//
// Events, on the bridge's standard output, by their "type":
//   qr            "qr", a PNG image in Base64
//   connected     "phone", "name"
//   disconnected  "reason"
//   message       "from", "text", "pushname"
//   error         "error"
//
// The one command, on its standard input: {"action": "send", "to": ..., "text": ...}
#pragma once

#include "chatbot/whatsapp_link/bot.hpp"

namespace orvalle::whatsapp_link {

// Acts on the current child's events, one at a time, until its output ends or the channel stops.
// A line that cannot be handled is logged and skipped.
Task<> read_bridge_output(Bot bot);

// True means that the bridge has the command, not that WhatsApp has the message.
Task<bool> send_via_bridge(Bot bot, Value chat_id, Value text);

// Records that the child is gone, and with it the link and any use of its QR code.
void forget_link(const Bot& bot);

}  // namespace orvalle::whatsapp_link
