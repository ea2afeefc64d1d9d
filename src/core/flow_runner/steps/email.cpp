#include "core/flow_runner/steps/email.hpp"

#include "core/flow_runner/run_log.hpp"
#include "core/flow_runner/steps/parameters.hpp"
#include "core/flow_runner/steps/smtp_settings.hpp"
#include "mail/smtp.hpp"

namespace orvalle::flow_runner {
namespace {

mail::Account account_of(const SmtpSettings& settings) {
  const std::int64_t port = settings.port.to_int();
  const mail::Security upgrade =
      settings.use_tls ? mail::Security::start_tls : mail::Security::opportunistic;
  return {.host = settings.host.str(),
          .port = port,
          .security = port == mail::kImplicitTlsPort ? mail::Security::implicit_tls : upgrade,
          .user = settings.user.str(),
          .password = settings.password.str()};
}

[[noreturn]] void explain(const Exception& error) {
  switch (mail::classify(error)) {
    case mail::Failure::login_rejected:
      throw ValueError(
          format("SMTP authentication failed: email or password/authorization code incorrect.\n"
                 "Details: {}\n"
                 "⚠️ QQ Mail requires authorization code (Settings > Account > POP3/SMTP service > "
                 "Generate authorization code), Gmail requires app-specific password.",
                 error),
          error);
    case mail::Failure::smtp:
      throw RuntimeError(format("Email send failed (SMTP error): {}", error), error);
    default:
      throw RuntimeError(format("Email send failed: {}", error), error);
  }
}

}  // namespace

Text send_email_step(const Engine&, const Map& params, const Value& context) {
  const Value to = required(params, "to", "Recipient (to) cannot be empty");
  const SmtpSettings settings = smtp_settings(params, context);
  const mail::Draft draft{.sender = settings.sender.as<Text>(),
                          .to = to.as<Text>(),
                          .cc = params.get("cc").or_else("").as<Text>(),
                          .subject = text_or_empty(params.get("subject")),
                          .body = text_or_empty(params.get("body")),
                          .content_type = text_or_empty(params.get("content_type"))};
  const mail::Message message(draft);
  const mail::Account account = account_of(settings);

  const RunLog log(context);
  log.info("Sending email → %s | Subject: %s | SMTP: %s:%s", to, draft.subject, account.host,
           account.port);
  try {
    const std::vector<Text> refused = mail::deliver(account, message);
    log.info("Email sent successfully → %s", to);
    return format("Email sent to {}, subject: {}", to, draft.subject) + mail::refusal_note(refused);
  } catch (const Exception& error) {
    explain(error);
  }
}

}  // namespace orvalle::flow_runner
