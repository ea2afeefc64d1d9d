// What the host calls. A channel with a phone-number id uses the Cloud API, any other the bridge.
#pragma once

#include "chatbot/whatsapp_link/bot.hpp"

namespace orvalle::whatsapp_link {

void construct(const Bot& bot, const Map& settings);

// Lasts for as long as the channel runs. The framework sets `_running` beforehand.
Task<> start(Bot bot);
Task<> stop(Bot bot);

Task<Value> send_message(Bot bot, Value response);

Value get_qr_code(const Bot& bot);

// Starts the bridge if none is running, and then waits up to 30 seconds for its code. Empty when
// none comes, as with an account that is already linked.
Task<Value> generate_qr_code(Bot bot);

}  // namespace orvalle::whatsapp_link
