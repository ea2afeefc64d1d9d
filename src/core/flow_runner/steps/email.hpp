// The step that sends a mail.
#pragma once

#include "core/flow_runner/engine.hpp"

namespace orvalle::flow_runner {

// "send_email" and "email": one message to "to" and "cc", blocking for the whole SMTP session. Port
// 465 means implicit TLS; on any other, a true TLS flag makes STARTTLS a requirement.
Text send_email_step(const Engine& self, const Map& params, const Value& context);

}  // namespace orvalle::flow_runner
