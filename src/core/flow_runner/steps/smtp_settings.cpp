#include "core/flow_runner/steps/smtp_settings.hpp"

#include "core/flow_runner/run_log.hpp"
#include "host/config.hpp"
#include "support/errors.hpp"
#include "support/system.hpp"

namespace orvalle::flow_runner {
namespace {

constexpr const char* kGuide =
    "📧 Email send failed: missing SMTP configuration.\n"
    "\n"
    "📋 Quick configuration steps (recommended):\n"
    "  👉 Go to [Admin Panel → ⚙️System Config → 📧Email SMTP Config] and fill in SMTP info\n"
    "  This is the simplest way, you can send a test email immediately after configuration.\n"
    "\n"
    "⚙️ Other configuration methods:\n"
    "  - Say \"help me configure email\" in chat, I will guide you through setup\n"
    "  - Add SMTP_HOST / SMTP_USER / SMTP_PASSWORD in Secret Manager "
    "(Admin Panel > Secret Manager)\n"
    "  - Environment variable: ORVALLE_SMTP_HOST / ORVALLE_SMTP_USER / ORVALLE_SMTP_PASSWORD\n"
    "\n"
    "💡 Supported providers: QQ Mail (needs auth code), Gmail (needs app password), "
    "163 Mail (needs auth code), Outlook (use password directly) etc.";

struct Field {
  Value SmtpSettings::* member;
  const char* key;  // in the parameters and in both configurations
  const char* secret;
  const char* variable;
};

constexpr Field kFields[] = {
    {&SmtpSettings::host, "smtp_host", "SMTP_HOST", "ORVALLE_SMTP_HOST"},
    {&SmtpSettings::port, "smtp_port", "SMTP_PORT", "ORVALLE_SMTP_PORT"},
    {&SmtpSettings::user, "smtp_user", "SMTP_USER", "ORVALLE_SMTP_USER"},
    {&SmtpSettings::password, "smtp_password", "SMTP_PASSWORD", "ORVALLE_SMTP_PASSWORD"},
    {&SmtpSettings::sender, "smtp_from", "SMTP_FROM", "ORVALLE_SMTP_FROM"},
};

// Asks `source` for each field that is still empty.
void fill(SmtpSettings& settings, std::invocable<Field> auto source) {
  for (const Field& field : kFields) {
    if (Value& setting = settings.*field.member; !setting) setting = source(field);
  }
}

void fill_from_step(SmtpSettings& settings, const Map& params, const Value& secrets) {
  fill(settings, [&](const Field& field) {
    return params.get(field.key).or_else(secrets.get(field.secret));
  });
  settings.sender = settings.sender.or_else(settings.user);
  settings.use_tls = params.get("smtp_use_tls");
  if (const Value flag = secrets.get("SMTP_USE_TLS"); settings.use_tls.is_none() && flag) {
    const Text word = flag.str().lower();
    settings.use_tls = word == "true" || word == "1" || word == "yes";
  }
}

void fill_from_application(SmtpSettings& settings) {
  const Value section = host::app_config().attr("smtp");
  if (!section || !section.attr("enabled")) return;
  fill(settings, [&](const Field& field) { return section.attr(field.key); });
  if (settings.use_tls.is_none()) settings.use_tls = section.attr("use_tls");
  if (!settings.port && section.attr("use_ssl")) settings.port = "465";
}

void fill_from_saved(SmtpSettings& settings) {
  const Value mail_tool = import_module("aiskills.mail_tool");
  const Value saved = mail_tool.call("_load_config");
  if (!saved) return;
  const Value preset = mail_tool.attr("SMTP_PRESETS").get(saved.get("provider", ""), Map());
  const auto flag = [&](const char* key, bool fallback) {
    return saved.get(key, preset.get(key, fallback));
  };
  fill(settings, [&](const Field& field) { return saved.get(field.key); });
  if (settings.use_tls.is_none()) settings.use_tls = flag("use_tls", true);
  if (!settings.port && flag("use_ssl", false)) settings.port = "465";
}

void fill_from_environment(SmtpSettings& settings) {
  fill(settings, [](const Field& field) { return environment(field.variable); });
  settings.sender = settings.sender.or_else(settings.user);
  settings.port = settings.port.or_else("587");
}

void require_complete(const SmtpSettings& settings) {
  std::vector<Text> missing;
  if (!settings.host) missing.push_back("smtp_host (SMTP server)");
  if (!settings.user) missing.push_back("smtp_user (Email address)");
  if (!settings.password) missing.push_back("smtp_password (Authorization code)");
  if (missing.empty()) return;
  throw ValueError(format("Missing SMTP configuration ({}).\n{}", join(", ", missing), kGuide));
}

}  // namespace

SmtpSettings smtp_settings(const Map& params, const Value& context) {
  SmtpSettings settings;
  const auto consult = [&](void (*fill_from)(SmtpSettings&), const char* complaint) {
    try {
      if (!settings.complete()) fill_from(settings);
    } catch (const Exception& error) {
      RunLog(context).debug(complaint, error);
    }
  };
  fill_from_step(settings, params, context.get("secrets", Map()));
  consult(fill_from_application, "Failed to read AppConfig SMTP config: %s");
  consult(fill_from_saved, "Failed to read email_config.json: %s");
  fill_from_environment(settings);
  require_complete(settings);
  return settings;
}

}  // namespace orvalle::flow_runner
