#include "aiskills/mail_tool/skill.hpp"

namespace orvalle::mail_tool {
namespace {

struct Route {
  const char* action;
  const char* method;
};

constexpr Route kRoutes[] = {
    {"send", "_action_send"},          {"config_check", "_action_config_check"},
    {"check", "_action_config_check"}, {"setup_guide", "_action_setup_guide"},
    {"guide", "_action_setup_guide"},  {"config_save", "_action_config_save"},
    {"save", "_action_config_save"},   {"config_load", "_action_config_load"},
    {"load", "_action_config_load"},   {"providers", "_action_providers"},
    {"list", "_action_providers"},     {"test", "_action_test"},
};

host::SkillParameter optional_text(const char* name, const char* description) {
  return {.name = name, .type = "string", .description = description, .fallback = ""};
}

std::vector<host::SkillParameter> parameters() {
  return {
      {.name = "action",
       .type = "string",
       .description = "Action type: send(Send email), config_check(CheckConfiguration), "
                      "setup_guide(Configurationguide), config_save(SaveConfiguration), "
                      "config_load(ViewConfiguration), providers(ColumnoutServicemerchant), "
                      "test(TestConnect)",
       .required = true},
      optional_text(
          "to", "Recipient emailAddress（MultipleusecommaMinuteseparate），send/test HourRequired"),
      optional_text("subject", "EmailTheme，send Houruseuse"),
      optional_text("body", "EmailBodycontent，send Houruseuse"),
      optional_text("cc", "CC（MultipleusecommaMinuteseparate），send HourOptional"),
      {.name = "content_type",
       .type = "string",
       .description = "BodyType: plain(Plain text,Default) or html",
       .fallback = "plain",
       .choices = {"plain", "html"}},
      optional_text(
          "attachments",
          "AttachmentPath's JSON Arraycharactersstring，if '[\"/tmp/report.pdf\"]'，send HourOptional"),
      optional_text(
          "provider",
          "EmailServicemerchantName（config_save Hourused): gmail, qq, 163, 126, outlook, sina, sohu, aliyun, tencent_exmail, custom"),
      optional_text(
          "smtp_host",
          "SMTP ServerAddress（config_save Houruseuse，or provider=custom HourRequired）"),
      {.name = "smtp_port",
       .type = "integer",
       .description = "SMTP port（Defaultby provider autoSetting，custom HourcanSpecify）",
       .fallback = 0},
      optional_text("smtp_user", "MailAddress（config_save HourRequired）"),
      optional_text("smtp_password", "AuthorizationcodeorPassword（config_save HourRequired）"),
      optional_text("smtp_from", "SenderAddress（Optional，Defaultsame smtp_user）"),
      {.name = "use_tls",
       .type = "boolean",
       .description = "iswhether useuse STARTTLS（Defaultby provider autoSetting）"},
  };
}

}  // namespace

host::SkillInfo skill_info() {
  return {.name = "email",
          .description =
              "Email skill — Send email、Check/Save SMTP configuration、FetchConfigurationguide。"
              "Firsttimesuseuseplease firstRun action='setup_guide' ViewConfigurationStep。"
              "Supports Gmail、QQ Mail、163 Mail、Outlook etc.commonServicemerchant。",
          .category = "communication",
          .parameters = parameters()};
}

Task<Value> execute(Value self, Value action, Map call) {
  const Text name = action.or_else("").str().strip().lower();
  if (name.empty()) co_return host::SkillResult::failure("Missing action Parameter");
  for (const Route& route : kRoutes) {
    if (name == route.action) co_return co_await self.call(route.method, spread(call));
  }
  co_return host::SkillResult::failure(
      format("Unknown action: {}。Supports: send, config_check, setup_guide, config_save, "
             "config_load, providers, test",
             name));
}

}  // namespace orvalle::mail_tool
