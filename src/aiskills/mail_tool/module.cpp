#include "support/module.hpp"

#include "aiskills/mail_tool/actions.hpp"
#include "aiskills/mail_tool/config_file.hpp"
#include "aiskills/mail_tool/guide.hpp"
#include "aiskills/mail_tool/presets.hpp"
#include "aiskills/mail_tool/sending.hpp"
#include "aiskills/mail_tool/settings.hpp"
#include "aiskills/mail_tool/skill.hpp"
#include "host/logger.hpp"

using namespace orvalle;
using namespace orvalle::mail_tool;

ORVALLE_MODULE(mail_tool, m) {
  m.doc("E-mail over SMTP: provider presets, the saved configuration and the `email` skill.");
  host::create_logger(m, "orvalle.skills.email");
  m.set_attr("SMTP_PRESETS", preset_table());

  // These reach one another through the module, so the host may replace any of them.
  m.def("_config_path", &config_path);
  m.def("_load_config", &load_config);
  m.def("_save_config", &save_config, "config"_a);
  m.def("_resolve_smtp_config", &resolve_smtp_config, "provider"_a = "", "smtp_host"_a = "",
        "smtp_port"_a = 0, "smtp_user"_a = "", "smtp_password"_a = "", "smtp_from"_a = "",
        "use_tls"_a = None);
  m.def("_send_email_core", &send_email_core, "to"_a, "subject"_a = "", "body"_a = "", "cc"_a = "",
        "content_type"_a = "plain", "attachments"_a = None, "smtp_config"_a = None);
  m.def("_get_setup_guide_text", &setup_guide);

  host::skill_class(m, "EmailSkill", skill_info())
      .def("execute", &execute, "action"_a = "", "**kwargs"_a)
      .def("_action_send", &action_method<actions::send>, "**kwargs"_a)
      .def("_action_config_check", &action_method<actions::config_check>, "**kwargs"_a)
      .def("_action_setup_guide", &action_method<actions::guide>, "**kwargs"_a)
      .def("_action_config_save", &action_method<actions::config_save>, "**kwargs"_a)
      .def("_action_config_load", &action_method<actions::config_load>, "**kwargs"_a)
      .def("_action_providers", &action_method<actions::providers>, "**kwargs"_a)
      .def("_action_test", &action_method<actions::test>, "**kwargs"_a)
      .publish();
}
