#include "mail/message.hpp"

#include "support/regex.hpp"

namespace orvalle::mail {
namespace {

// Everything at which the MIME writer starts a new line, not only CR and LF.
constinit const Regex kLineBreaks(R"([\r\n\v\f\x1c-\x1e\x85\u2028\u2029]+)");
constinit const Regex kNeedsEncoding(R"([^\x00-\x7f]|["\\])");

Text on_one_line(const Text& text) { return kLineBreaks.replace(text, " "); }

void add_addresses(const Text& list, std::vector<Text>& addresses) {
  for (const Text& item : on_one_line(list).split(",")) {
    if (Text address = item.strip()) addresses.push_back(std::move(address));
  }
}

}  // namespace

Message::Message(const Draft& draft)
    : mime_(library("email.mime.multipart").call("MIMEMultipart")),
      sender_(on_one_line(draft.sender)) {
  mime_.set("From", sender_);
  mime_.set("To", on_one_line(draft.to));
  mime_.set("Subject", on_one_line(draft.subject));
  if (draft.cc) mime_.set("Cc", on_one_line(draft.cc));

  const char* subtype = draft.content_type.lower() == "html" ? "html" : "plain";
  mime_.call("attach", library("email.mime.text").call("MIMEText", draft.body, subtype, "utf-8"));

  add_addresses(draft.to, recipients_);
  add_addresses(draft.cc, recipients_);
}

void Message::attach(const Text& file_name, const Bytes& content) {
  const Value part = library("email.mime.application").call("MIMEApplication", content);
  const Text name = on_one_line(file_name);
  if (kNeedsEncoding.search(name)) {
    part.call("add_header", "Content-Disposition", "attachment", "filename"_a = name);
  } else {
    part.set("Content-Disposition", format("attachment; filename= \"{}\"", name));
  }
  mime_.call("attach", part);
}

Text Message::serialize() const { return mime_.call("as_string").as<Text>(); }

}  // namespace orvalle::mail
