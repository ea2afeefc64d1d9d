#include "support/module.hpp"

#include "chatbot/qq_link/actions.hpp"
#include "chatbot/qq_link/events.hpp"
#include "chatbot/qq_link/lifecycle.hpp"

using namespace orvalle;
using namespace orvalle::qq_link;

ORVALLE_MODULE(qq_link, m) {
  m.doc("The QQ channel: a client of a OneBot v11 server. Lagrange.Core is recommended.");

  host::chatbot_class(m, "QQBot", "qq")
      .doc(
          "QQ private chats and groups. Set up a OneBot v11 implementation first.\n"
          "\n"
          "token: the OneBot HTTP API address, such as http://127.0.0.1:3000\n"
          "ws_url (extra setting): the OneBot WebSocket address, such as ws://127.0.0.1:3001\n"
          "self_id (extra setting): the bot's QQ number")
      .def("__init__", &construct, "**kwargs"_a)
      .def("start", &start)
      .def("stop", &stop)
      .def("send_message", &send_message, "response"_a)
      .def("_ws_listen", &qq_link::listen)
      .def("_handle_event", &handle_event, "data"_a)
      .publish();
}
