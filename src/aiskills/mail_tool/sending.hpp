// Sending one mail, with every failure put into words for the user.
#pragma once

#include "aiskills/mail_tool/settings.hpp"
#include "support/text.hpp"

namespace orvalle::mail_tool {

// A mail as the caller describes it. None counts as empty.
struct Letter {
  Value to;
  Value subject;
  Value body;
  Value cc;
  Value content_type;
  Value attachments;  // a list of paths
};

// Blocks for the whole SMTP session and returns the confirmation, which also names refused
// recipients and missing attachments. Throws ValueError for missing settings and for a rejected
// login, and RuntimeError for any other failure of the session.
Text send_letter(const Letter& letter, const Settings& settings);

// `_send_email_core`: without `smtp_config` the settings are resolved afresh.
Text send_email_core(Value to, Value subject, Value body, Value cc, Value content_type,
                     Value attachments, Value smtp_config);

}  // namespace orvalle::mail_tool
