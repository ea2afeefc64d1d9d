// One outgoing mail: its MIME form and its envelope.
#pragma once

#include "support/text.hpp"

namespace orvalle::mail {

struct Draft {
  Text sender;
  Text to;  // addresses separated by ","
  Text cc;
  Text subject;
  Text body;
  Text content_type;  // "html" in any letter case; anything else is plain text
};

class Message {
 public:
  // A line break in a header's text becomes a blank, so that no text can add a header.
  explicit Message(const Draft& draft);

  void attach(const Text& file_name, const Bytes& content);

  const Text& sender() const { return sender_; }
  const std::vector<Text>& recipients() const { return recipients_; }
  Text serialize() const;

 private:
  Value mime_;
  Text sender_;
  std::vector<Text> recipients_;
};

}  // namespace orvalle::mail
