// Starting and stopping the channel. However the two are interleaved, a channel has at most one
// open HTTP client and one listener.
#pragma once

#include "chatbot/qq_link/bot.hpp"

namespace orvalle::qq_link {

void construct(const Bot& bot, const Map& settings);

// Returns once the listener is scheduled; without a WebSocket address, only after `stop`.
// Cancelling it stops what it has started.
Task<> start(Bot bot);

// Leaves no connection and no task, except that a turn in progress is allowed to finish. It may be
// awaited from inside that turn.
Task<> stop(Bot bot);

}  // namespace orvalle::qq_link
