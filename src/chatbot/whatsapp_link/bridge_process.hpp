// The life of the bridge child, `node bridge.mjs`.
//
// The operator installs the script and its packages into "whatsapp_bridge" next to this module's
// file. The script keeps its login in "session" there, which two children must never share, so
// starts and stops take turns under one lock.
#pragma once

#include "chatbot/whatsapp_link/bot.hpp"

namespace orvalle::whatsapp_link {

// Gives a new channel `_session_dir` and the bookkeeping of its background tasks.
void prepare_bridge(const Bot& bot);

bool bridge_is_alive(const Bot& bot);

// A child that is alive and being listened to is kept; any other is replaced. While one that was
// asked to end still runs, no other is started: the start fails. Lasts for as long as the channel
// runs, unless the bridge is not installed.
Task<> start_bridge_mode(Bot bot);
void start_bridge_in_background(const Bot& bot);

// Leaves no child and no task, except that a turn in progress is allowed to finish, and that a
// child which outlives its kill stays the current one. It may be awaited from inside that turn.
Task<> stop_bridge(Bot bot);

}  // namespace orvalle::whatsapp_link
