// The actions that send mail.
#include "aiskills/mail_tool/actions.hpp"
#include "aiskills/mail_tool/settings.hpp"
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

// The call's own settings, which serve for this one message.
Map overrides_in(const Map& call) {
  const Map overrides{{"provider", ""},      {"smtp_host", ""}, {"smtp_port", 0}, {"smtp_user", ""},
                      {"smtp_password", ""}, {"smtp_from", ""}, {"use_tls", None}};
  for (const auto& [key, fallback] : overrides.items()) overrides.set(key, call.get(key, fallback));
  return overrides;
}

std::vector<Text> missing_keys(const Settings& settings) {
  std::vector<Text> missing;
  if (!settings.host) missing.push_back("smtp_host");
  if (!settings.user) missing.push_back("smtp_user");
  if (!settings.password) missing.push_back("smtp_password");
  return missing;
}

Text test_body(const Settings& settings) {
  return format(
      "thisisMonSealcomeself Orvalle 'sTestEmail。\n"
      "ifresultYoureceivedthisEmail，Description SMTP configuration1stconfirm。\n\n"
      "Server: {}:{}\nSender: {}\nTime: {}\n",
      settings.host, settings.port, settings.user, local_time());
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
  const Value config = this_module().call("_resolve_smtp_config", spread(overrides_in(call)));
  const Map letter{{"to", call.get("to")},
                   {"subject", call.get("subject", "")},
                   {"body", call.get("body", "")},
                   {"cc", call.get("cc", "")},
                   {"content_type", call.get("content_type", "plain")},
                   {"attachments", attachments->or_else(None)}};
  try {
    const Value confirmation =
        this_module().call("_send_email_core", spread(letter), "smtp_config"_a = config);
    return {.success = true, .message = confirmation, .output = confirmation};
  } catch (const Exception& error) {
    return SkillResult::failure(error.text());
  }
}

SkillResult test(const Map& call) {
  const Value config =
      this_module().call("_resolve_smtp_config", "provider"_a = call.get("provider", ""));
  const Settings settings = Settings::from_map(config);
  if (const std::vector<Text> missing = missing_keys(settings); !missing.empty()) {
    return SkillResult::failure(
        format("CannotTest：ConfigurationnotFull ({})。\n\n📋 Configurationguide:\n{}",
               join(", ", missing), this_module().call("_get_setup_guide_text")));
  }
  const Value recipient = call.get("to").or_else(settings.user);
  try {
    const Value confirmation = this_module().call(
        "_send_email_core", "to"_a = recipient, "subject"_a = "Orvalle EmailTest",
        "body"_a = test_body(settings), "smtp_config"_a = config);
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
