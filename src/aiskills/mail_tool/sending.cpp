#include "aiskills/mail_tool/sending.hpp"

#include "aiskills/mail_tool/presets.hpp"
#include "aiskills/mail_tool/settings.hpp"
#include "host/logger.hpp"
#include "mail/smtp.hpp"
#include "support/path.hpp"

namespace orvalle::mail_tool {
namespace {

void require_complete(const Settings& settings) {
  std::vector<Text> missing;
  if (!settings.host) missing.push_back("smtp_host (SMTP ServerAddress)");
  if (!settings.user) missing.push_back("smtp_user (MailAddress)");
  if (!settings.password) missing.push_back("smtp_password (Authorizationcode/Password)");
  if (missing.empty()) return;
  throw ValueError(format(
      "Email sending failed：Missing SMTP configuration ({})。\n\n"
      "👉 pleasefrontto【Admin management → ⚙️SystemConfiguration → 📧EmailSendConfiguration(SMTP)】"
      "Fill inSMTPInfo\n\n"
      "📋 Configurationguide:\n{}",
      join(", ", missing), this_module().call("_get_setup_guide_text")));
}

mail::Security security_of(const Settings& settings, std::int64_t port) {
  if (settings.use_ssl || port == mail::kImplicitTlsPort) return mail::Security::implicit_tls;
  if (settings.use_tls || port == mail::kStartTlsPort) return mail::Security::start_tls;
  return mail::Security::opportunistic;
}

mail::Account account_of(const Settings& settings) {
  const std::int64_t port = settings.port.to_int();
  require_complete(settings);
  return {.host = settings.host.as<Text>(),
          .port = port,
          .security = security_of(settings, port),
          .user = settings.user.str(),
          .password = settings.password.str()};
}

// Returns a line of the confirmation for each file that does not exist.
Text attach_files(mail::Message& message, const Value& paths) {
  if (!paths) return {};
  if (!paths.is<List>() && !paths.is_tuple()) {
    throw TypeError("attachments must be a list of paths");
  }
  Text skipped;
  for (const Value& path : paths) {
    const Path file(path);
    if (library("os.path").call("exists", path)) {
      message.attach(file.name(), file.read_bytes());
    } else {
      host::logger().warning("AttachmentDoes not exist，Skip: %s", path);
      skipped += format("\nAttachmentDoes not exist，Skip: {}", path);
    }
  }
  return skipped;
}

const char* login_hint(const Settings& settings) {
  const Preset* preset = find_preset(settings.provider);
  return preset ? preset->hint
                : "pleaseConfirmMailAddressandAuthorizationcode/Passwordiswhether1stconfirm。";
}

[[noreturn]] void explain(const Exception& error, const Settings& settings) {
  switch (mail::classify(error)) {
    case mail::Failure::login_rejected:
      throw ValueError(format("SMTP AuthenticationFailed：MailorAuthorizationcode/PasswordError。\n"
                              "Details: {}\n💡 {}",
                              error, login_hint(settings)),
                       error);
    case mail::Failure::smtp:
      throw RuntimeError(format("Email sending failed（SMTP Error）: {}", error), error);
    default:
      throw RuntimeError(format("Email sending failed: {}", error), error);
  }
}

}  // namespace

Text send_email_core(const Value& to, const Value& subject, const Value& body, const Value& cc,
                     const Value& content_type, const Value& attachments,
                     const Value& smtp_config) {
  const Settings settings = Settings::from_map(
      smtp_config.is_none() ? this_module().call("_resolve_smtp_config") : smtp_config);
  const mail::Account account = account_of(settings);
  const mail::Draft draft{.sender = settings.sender.or_else(account.user).as<Text>(),
                          .to = to.or_else("").as<Text>(),
                          .cc = cc.or_else("").as<Text>(),
                          .subject = text_or_empty(subject),
                          .body = text_or_empty(body),
                          .content_type = text_or_empty(content_type)};
  mail::Message message(draft);
  const Text skipped = attach_files(message, attachments);

  host::logger().info("Send email → %s | Theme: %s | SMTP: %s:%s", draft.to, draft.subject,
                      account.host, account.port);
  try {
    const std::vector<Text> refused = mail::deliver(account, message);
    host::logger().info("Email sent successfully → %s", draft.to);
    return format("EmailalreadySendto {}，Theme: {}", draft.to, draft.subject) +
           mail::refusal_note(refused) + skipped;
  } catch (const Exception& error) {
    explain(error, settings);
  }
}

}  // namespace orvalle::mail_tool
