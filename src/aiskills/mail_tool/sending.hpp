// Sending one mail, with every failure put into words for the user.
#pragma once

#include "support/text.hpp"

namespace orvalle::mail_tool {

// Blocks for the whole SMTP session and returns the confirmation, which also names refused
// recipients and missing attachments. A text that is None counts as empty, `attachments` is a list
// of paths, and without `smtp_config` the settings are resolved afresh. Throws ValueError for
// missing settings and for a rejected login, and RuntimeError for any other failure of the session.
Text send_email_core(const Value& to, const Value& subject, const Value& body, const Value& cc,
                     const Value& content_type, const Value& attachments, const Value& smtp_config);

}  // namespace orvalle::mail_tool
