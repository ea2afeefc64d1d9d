#include "support/module.hpp"

#include "chatbot/whatsapp_link/bridge_process.hpp"
#include "chatbot/whatsapp_link/bridge_protocol.hpp"
#include "chatbot/whatsapp_link/channel.hpp"
#include "chatbot/whatsapp_link/cloud_api.hpp"

using namespace orvalle;
using namespace orvalle::whatsapp_link;

ORVALLE_MODULE(whatsapp_link, m) {
  m.doc("The WhatsApp channel, over the Cloud API or a bridge child process.");

  host::chatbot_class(m, "WhatsAppBot", "whatsapp")
      .doc(
          "WhatsApp chats. Without phone_number_id, a personal account is linked by QR code.\n"
          "\n"
          "token: the Cloud API access token\n"
          "phone_number_id (extra setting): the Graph API id of the sending number\n"
          "verify_token (extra setting): what the webhook handshake must present")
      .def("__init__", &construct, "**kwargs"_a)
      .def("start", &start)
      .def("stop", &stop)
      .def("send_message", &send_message, "response"_a)
      .def("get_qr_code", &get_qr_code)
      .def("generate_qr_code", &generate_qr_code)

      .def("verify_webhook", &verify_webhook, "mode"_a, "token"_a, "challenge"_a)
      .def("handle_webhook_event", &handle_webhook_event, "event_data"_a)
      .def("_start_cloud_mode", &start_cloud_mode)
      .def("_send_via_cloud_api", &send_via_cloud_api, "chat_id"_a, "text"_a)

      .def("_start_bridge_mode", &start_bridge_mode)
      .def("_read_bridge_output", &read_bridge_output)
      .def("_send_via_bridge", &send_via_bridge, "chat_id"_a, "text"_a)
      .publish();
}
