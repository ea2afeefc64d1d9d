// A WhatsAppBot and the attributes that both of its transports use.
#pragma once

#include "host/chatbot.hpp"

namespace orvalle::whatsapp_link {

class Bot : public host::ChatBot {
 public:
  using ChatBot::ChatBot;

  bool bridge_mode() const { return attr("_bridge_mode").as<bool>(); }
  Value phone_number_id() const { return attr("_phone_number_id"); }
  Value bridge_process() const { return attr("_bridge_process"); }  // None when there is no child

  // Whether the channel is able to send.
  bool connected() const { return attr("_connected").as<bool>(); }
  void set_connected(bool connected) const { set_attr("_connected", connected); }

  Value qr_code() const { return attr("_qr_code"); }
  void set_qr_code(const Value& code) const { set_attr("_qr_code", code); }
};

}  // namespace orvalle::whatsapp_link
