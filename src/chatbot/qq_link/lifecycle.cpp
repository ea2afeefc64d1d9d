#include "chatbot/qq_link/lifecycle.hpp"

#include "chatbot/qq_link/actions.hpp"
#include "support/aiohttp.hpp"
#include "support/asyncio.hpp"

namespace orvalle::qq_link {
namespace {

bool is_listening(const Bot& bot) {
  const Value listener = bot.listener();
  return !listener.is_none() && !listener.call("done");
}

// Closes `session` and ends the listener, unless that is in the middle of a turn: then it goes on
// afterwards if the channel has been started again, and ends by itself otherwise.
Task<> hang_up(Bot bot, Value session) {
  const List cancelled;
  if (is_listening(bot) && !bot.in_turn()) {
    bot.listener().call("cancel");
    cancelled.append(bot.listener());
    bot.set_listener(None);
  }
  if (!session.is_none()) co_await session.call("close");
  if (!cancelled.empty()) co_await library("asyncio").call("wait", cancelled);
}

Task<> shut_down(Bot bot) {
  bot.set_running(false);
  co_await hang_up(bot, bot.session());
}

Task<> run_on(Bot bot, Value session) {
  const Value previous = bot.session();
  bot.set_attr("_session", session);
  bot.set_running(true);
  co_await hang_up(bot, previous);
  co_await check_login(bot);

  if (!bot.ws_url()) {
    bot.logger().info("QQ Botuse HTTP API modestyle(Justsendsend)");
    co_await host::idle_while_running(bot);
  } else if (!is_listening(bot)) {
    bot.set_listener(asyncio::create_task(bot.call("_ws_listen")));
  }
}

}  // namespace

void construct(const Bot& bot, const Map& settings) {
  super("QQBot", bot).call("__init__", spread(settings));
  bot.set_attr("api_url", bot.token().or_else("").call("rstrip", "/"));
  bot.set_attr("ws_url", bot.config().get("ws_url", ""));
  bot.set_attr("self_id", bot.config().get("self_id", ""));
  bot.set_attr("_session", None);
  bot.set_listener(None);
  bot.set_in_turn(false);
}

Task<> start(Bot bot) {
  if (!host::require_aiohttp(bot)) co_return;
  if (!bot.api_url()) {
    bot.logger().error("QQ oneBot API address not configured");
    co_return;
  }
  const Value session = aiohttp::new_session();
  Value cancellation;
  try {
    co_await run_on(bot, session);
    co_return;
  } catch (const CancelledError& error) {
    cancellation = error.value();
  }
  if (bot.session().same_as(session)) co_await shut_down(bot);  // else a later start has taken over
  raise(cancellation);
}

Task<> stop(Bot bot) {
  co_await shut_down(bot);
  bot.logger().info("QQ BotAlreadystopstop");
}

}  // namespace orvalle::qq_link
