// OneBot's message text: plain text with CQ codes such as "[CQ:face,id=14]" in it.
//
// A code can make the server do things, such as read a local file and send it as an image. In the
// plain text, "&", "[" and "]" are therefore written "&amp;", "&#91;" and "&#93;"; in a code's
// parameter value "," is written "&#44;" as well.
#pragma once

#include "support/text.hpp"

namespace orvalle::qq_link::cq {

// What a person wrote: `message` without its codes, stripped and unescaped. Takes linear time.
Text plain_text(const Text& message);

Text escape(const Text& plain);

bool mentions(const Value& message, const Value& user_id);  // false for anything but a text
Text reply_to(const Value& message_id);  // the id's text form, escaped as a parameter value

}  // namespace orvalle::qq_link::cq
