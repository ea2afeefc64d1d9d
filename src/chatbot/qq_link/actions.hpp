// The actions of the OneBot server's HTTP API. Both log their failures instead of throwing.
#pragma once

#include "chatbot/qq_link/bot.hpp"

namespace orvalle::qq_link {

// Learns the bot's own QQ number. The configured one stays when the server gives none.
Task<> check_login(Bot bot);

// Whether the server accepted the answer. Its text is sent as plain text, never as CQ codes.
Task<bool> send_message(Bot bot, Value response);

}  // namespace orvalle::qq_link
