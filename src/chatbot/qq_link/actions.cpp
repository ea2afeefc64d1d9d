#include "chatbot/qq_link/actions.hpp"

#include "chatbot/qq_link/cq_code.hpp"
#include "chatbot/qq_link/credentials.hpp"
#include "support/aiohttp.hpp"
#include "support/errors.hpp"

namespace orvalle::qq_link {
namespace {

constexpr int kLoginSeconds = 5;
constexpr int kLongestText = 4000;

struct Action {
  const char* method;
  const char* name;
  Map options;

  int traverse(const Visit& visit) const { return visit(options); }
};

Task<Value> perform(Bot bot, Action action) {
  const Text url = format("{}/{}", bot.api_url(), action.name);
  const auto response =
      co_await aiohttp::request(bot.session(), action.method, url, action.options);
  co_return co_await response.json();
}

bool succeeded(const Value& answer) { return answer.get("status") == "ok"; }

Text message_text(const Value& response) {
  const Text text = cq::escape(response.attr("text").as<Text>().head(kLongestText));
  const Value quoted = response.attr("reply_to");
  return quoted ? cq::reply_to(quoted) + text : text;
}

Action send_action(const Value& response) {
  const auto send = [&](const char* name, const char* key, const Value& recipient) {
    const Map body{{key, builtin("int")(recipient)}, {"message", message_text(response)}};
    return Action{"POST", name, {{"json", body}}};
  };
  if (response.attr("is_group")) {
    return send("send_group_msg", "group_id", response.attr("chat_id"));
  }
  const Value user_id = response.attr("user_id");
  return send("send_private_msg", "user_id", user_id ? user_id : response.attr("chat_id"));
}

}  // namespace

Task<> check_login(Bot bot) {
  try {
    const Action login{
        "GET", "get_login_info", {{"timeout", aiohttp::total_timeout(kLoginSeconds)}}};
    const Value answer = co_await perform(bot, login);
    if (!succeeded(answer)) {
      bot.logger().warning(format("QQ connection test failed: {}", answer));
      co_return;
    }
    if (const Value user_id = answer["data"].get("user_id")) bot.set_attr("self_id", user_id.str());
    bot.logger().info(format("QQ BotAlreadyconnection: {}", bot.self_id()));
  } catch (const Exception& error) {
    bot.logger().warning(format("Cannot connect to oneBot API ({}): {}",
                                without_credentials(bot.api_url()), without_credentials(error)));
  }
}

Task<bool> send_message(Bot bot, Value response) {
  if (bot.session().is_none() || !bot.api_url()) co_return false;
  try {
    const Action send = send_action(response);
    const Value answer = co_await perform(bot, send);
    if (succeeded(answer)) co_return true;
    bot.logger().error(format("QQ send failed: {}", answer));
  } catch (const Exception& error) {
    bot.logger().error("QQ send message Exception: " + without_credentials(error));
  }
  co_return false;
}

}  // namespace orvalle::qq_link
