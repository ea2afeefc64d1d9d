// The actions that send mail.
#include "aiskills/mail_tool/actions.hpp"
#include "aiskills/mail_tool/guide.hpp"
#include "aiskills/mail_tool/sending.hpp"
#include "support/errors.hpp"
#include "support/json.hpp"
#include "support/system.hpp"

namespace orvalle::mail_tool::actions {
namespace {

using host::SkillResult;

// A model writes the list as JSON text, unless the host has decoded it already.
std::optional<Value> decode_attachments(const Value& given) {
  if (!given || !given.is<Text>()) return given;
  try {
    return json::parse(given);
  } catch (const Exception&) {
    return std::nullopt;
  }
}

Overrides overrides_in(const Map& call) {
  return {.provider = call.get("provider"),
          .host = call.get("smtp_host"),
          .port = call.get("smtp_port"),
          .user = call.get("smtp_user"),
          .password = call.get("smtp_password"),
          .sender = call.get("smtp_from"),
          .use_tls = call.get("use_tls")};
}

std::vector<Text> missing_keys(const Settings& settings) {
  std::vector<Text> missing;
  if (!settings.host) missing.push_back("smtp_host");
  if (!settings.user) missing.push_back("smtp_user");
  if (!settings.password) missing.push_back("smtp_password");
  return missing;
}

Letter test_letter(const Value& recipient, const Settings& settings) {
  return {
      .to = recipient,
      .subject = "Orvalle EmailTest",
      .body = format("thisisMonSealcomeself Orvalle 'sTestEmail。\n"
                     "ifresultYoureceivedthisEmail，Description SMTP configuration1stconfirm。\n\n"
                     "Server: {}:{}\nSender: {}\nTime: {}\n",
                     settings.host, settings.port, settings.user, local_time())};
}

}  // namespace

SkillResult send(const Map& call) {
  if (!call.get("to")) {
    return SkillResult::failure(
        "MissingRecipient (to)。Usage: action='send', to='user@example.com', subject='Theme', "
        "body='Body'");
  }
  const std::optional<Value> attachments = decode_attachments(call.get("attachments"));
  if (!attachments) {
    return SkillResult::failure("attachments Format error，Requires JSON Arraycharactersstring");
  }
  const Settings settings = resolve_settings(overrides_in(call));
  const Letter letter{.to = call.get("to"),
                      .subject = call.get("subject"),
                      .body = call.get("body"),
                      .cc = call.get("cc"),
                      .content_type = call.get("content_type"),
                      .attachments = *attachments};
  try {
    const Text confirmation = send_letter(letter, settings);
    return {.success = true, .message = confirmation, .output = confirmation};
  } catch (const Exception& error) {
    return SkillResult::failure(error.text());
  }
}

SkillResult test(const Map& call) {
  const Settings settings = resolve_settings({.provider = call.get("provider")});
  if (const std::vector<Text> missing = missing_keys(settings); !missing.empty()) {
    return SkillResult::failure(
        format("CannotTest：ConfigurationnotFull ({})。\n\n📋 Configurationguide:\n{}",
               join(", ", missing), setup_guide()));
  }
  const Value recipient = call.get("to").or_else(settings.user);
  try {
    const Text confirmation = send_letter(test_letter(recipient, settings), settings);
    return {.success = true,
            .message = format("✅ TestEmailalreadySendto {}，"
                              "pleaseCheckinbox（Packageincludes spamEmailFileFolder）。\n{}",
                              recipient, confirmation)};
  } catch (const ValueError& error) {
    return SkillResult::failure(error.text());
  } catch (const Exception& error) {
    return SkillResult::failure("❌ TestFailed: " + error.text());
  }
}

}  // namespace orvalle::mail_tool::actions
