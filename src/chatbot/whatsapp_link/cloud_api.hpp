// The Cloud API transport: messages come in through the host's webhook endpoint, and answers are
// posted to the Graph API. Only text messages are taken, and every chat is one-to-one.
#pragma once

#include "chatbot/whatsapp_link/bot.hpp"

namespace orvalle::whatsapp_link {

Task<> start_cloud_mode(Bot bot);

// Each send has a connection of its own. A failure is logged and gives false.
Task<bool> send_via_cloud_api(Bot bot, Value chat_id, Value text);

// The challenge, or None to refuse the subscription. Without a verify token all are refused.
Value verify_webhook(const Bot& bot, const Value& mode, const Value& token, const Value& challenge);

// Delivers the payload's messages in order and logs every failure. A turn that fails costs only its
// own message; whatever follows a malformed item is dropped.
Task<> handle_webhook_event(Bot bot, Value payload);

}  // namespace orvalle::whatsapp_link
