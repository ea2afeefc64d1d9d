// Incoming messages: the events of the OneBot server's forward WebSocket.
#pragma once

#include "chatbot/qq_link/bot.hpp"

namespace orvalle::qq_link {

// `_ws_listen`: hands over one event at a time for as long as the channel runs. A connection that
// ends cleanly is reopened at once, one that fails after a pause. A malformed frame counts as a
// failure of the connection; a turn that fails in the framework costs only its own message.
Task<> listen(Bot bot);

// `_handle_event`: delivers a message that has text and, in a group, mentions the bot.
Task<> handle_event(Bot bot, Value event);

}  // namespace orvalle::qq_link
