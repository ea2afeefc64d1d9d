// A QQBot and the attributes that it keeps.
#pragma once

#include "host/chatbot.hpp"

namespace orvalle::qq_link {

class Bot : public host::ChatBot {
 public:
  using ChatBot::ChatBot;

  Value api_url() const { return attr("api_url"); }
  Value ws_url() const { return attr("ws_url"); }
  Value self_id() const { return attr("self_id"); }
  Value session() const { return attr("_session"); }  // None before the first start

  // The task that runs `_ws_listen`, or None.
  Value listener() const { return attr("_ws_listener"); }
  void set_listener(const Value& task) const { set_attr("_ws_listener", task); }

  // Whether the listener is waiting for the framework to finish with a message.
  bool in_turn() const { return attr("_ws_in_turn").as<bool>(); }
  void set_in_turn(bool in_turn) const { set_attr("_ws_in_turn", in_turn); }
};

}  // namespace orvalle::qq_link
