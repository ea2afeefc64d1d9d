// Delivery of one message in one SMTP session.
#pragma once

#include "mail/message.hpp"
#include "support/errors.hpp"

namespace orvalle::mail {

inline constexpr int kImplicitTlsPort = 465;
inline constexpr int kStartTlsPort = 587;

// The first two verify the server's certificate chain and host name before the password is sent.
enum class Security {
  implicit_tls,
  start_tls,      // a server that does not offer it is a failure
  opportunistic,  // unverified STARTTLS where it is offered, plain text otherwise
};

struct Account {
  Text host;
  std::int64_t port;
  Security security;
  Text user;
  Text password;
};

// Blocks until the server has accepted the message, and returns the recipients that it refused
// while accepting others.
std::vector<Text> deliver(const Account& account, const Message& message);

// What an error from deliver means; each caller has its own words for it.
enum class Failure { login_rejected, smtp, other };
Failure classify(const Exception& error);

// The line that a confirmation gains for refused recipients; empty when there are none.
Text refusal_note(const std::vector<Text>& refused);

}  // namespace orvalle::mail
