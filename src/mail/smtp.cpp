#include "mail/smtp.hpp"

#include "support/scope.hpp"

namespace orvalle::mail {
namespace {

constexpr int kTimeoutSeconds = 30;

Value smtplib(const char* name) { return library("smtplib").attr(name); }

Value verifying_context() { return library("ssl").call("create_default_context"); }

Value connect(const Account& account) {
  if (account.security == Security::implicit_tls) {
    return smtplib("SMTP_SSL")(account.host, account.port, "timeout"_a = kTimeoutSeconds,
                               "context"_a = verifying_context());
  }
  return smtplib("SMTP")(account.host, account.port, "timeout"_a = kTimeoutSeconds);
}

void greet(const Value& client, Security security) {
  client.call("ehlo");
  if (security == Security::start_tls) {
    client.call("starttls", "context"_a = verifying_context());
    client.call("ehlo");
  } else if (security == Security::opportunistic) {
    try {
      client.call("starttls");
      client.call("ehlo");
    } catch (const Exception& error) {
      if (!error.matches(smtplib("SMTPNotSupportedError"))) throw;
    }
  }
}

}  // namespace

std::vector<Text> deliver(const Account& account, const Message& message) {
  const Text content = message.serialize();
  const Value client = connect(account);
  const Finally hang_up([&] { client.call("close"); });

  greet(client, account.security);
  client.call("login", account.user, account.password);
  const Value refused = client.call("sendmail", message.sender(), message.recipients(), content);
  ignore_errors([&] { client.call("quit"); });  // the mail is delivered whatever happens now
  return refused.as<std::vector<Text>>();
}

Failure classify(const Exception& error) {
  if (error.matches(smtplib("SMTPAuthenticationError"))) return Failure::login_rejected;
  return error.matches(smtplib("SMTPException")) ? Failure::smtp : Failure::other;
}

Text refusal_note(const std::vector<Text>& refused) {
  return refused.empty() ? Text() : "\nRefused recipients: " + join(", ", refused);
}

}  // namespace orvalle::mail
