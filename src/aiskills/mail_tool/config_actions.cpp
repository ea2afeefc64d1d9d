// The actions that show, check and save the configuration.
#include "aiskills/mail_tool/actions.hpp"
#include "aiskills/mail_tool/presets.hpp"
#include "aiskills/mail_tool/settings.hpp"
#include "support/json.hpp"

namespace orvalle::mail_tool::actions {
namespace {

using host::SkillResult;

Value display_name(const Value& provider, const Value& fallback) {
  const Preset* preset = find_preset(provider);
  return preset ? preset->display_name : fallback;
}

Map with_masked_password(const Value& config) {
  Map masked = Map::from(config);
  if (const Value password = config.get("smtp_password")) {
    const Text text = password.str();
    masked.set("smtp_password", text.size() < 5 ? "****" : "***" + text.tail(4));
  }
  return masked;
}

Text describe(const Map& masked, const Value& provider_name) {
  return format(
      "  Servicemerchant:   {}\n"
      "  Server:   {}:{}\n"
      "  MailAddress: {}\n"
      "  Authorizationcode:   {}\n"
      "  Sender:   {}\n"
      "  TLS:      {}",
      provider_name, masked.get("smtp_host", ""), masked.get("smtp_port", ""),
      masked.get("smtp_user", ""), masked.get("smtp_password", ""), masked.get("smtp_from", ""),
      masked.get("use_tls", true) ? "is" : "whether");
}

Text check_report(const Settings& settings, bool complete) {
  const auto shown = [](const Value& value, const char* otherwise = "❌ WeiSetting") {
    return value ? format("✅ {}", value) : Text(otherwise);
  };
  const Text report = format(
      "📧 Email configurationCheckResult: {}\n\n"
      "  Servicemerchant:   {}\n"
      "  Server:   {}\n"
      "  Port:     {}\n"
      "  MailAddress: {}\n"
      "  Authorizationcode:   {}\n"
      "  Sender:   {}",
      complete ? "✅ Full" : "❌ notFull", display_name(settings.provider, settings.provider),
      shown(settings.host), shown(settings.port), shown(settings.user),
      shown(settings.password ? "alreadySetting" : ""),
      shown(settings.sender, "⚠️ willuseuseMailAddress"));
  if (complete) return report;
  return report +
         "\n\n💡 ConfigurationnotFull，please useusebydownStepCompleteConfiguration:\n"
         "  1. action='setup_guide'    — ViewConfigurationguide\n"
         "  2. action='config_save'    — Save SMTP configuration\n"
         "  3. action='test'           — TestSend email";
}

// The call's settings, completed from its provider's preset.
Settings settings_to_save(const Map& call) {
  const auto trimmed = [&](const char* key) { return text_or_empty(call.get(key)).strip(); };
  Settings settings = Settings::of_provider(trimmed("provider").lower());
  settings.host = Value(trimmed("smtp_host")).or_else(settings.host);
  settings.port = call.get("smtp_port").or_else(settings.port);
  settings.user = trimmed("smtp_user");
  settings.password = call.get("smtp_password");
  settings.sender = Value(trimmed("smtp_from")).or_else(settings.user);
  if (const Value flag = call.get("use_tls"); !flag.is_none()) settings.use_tls = flag;
  return settings;
}

// What the call itself lacks, in the order in which it is reported.
std::optional<Text> reason_not_to_save(const Settings& settings) {
  if (!settings.user) return "SaveConfigurationRequires smtp_user（MailAddress）";
  if (!settings.password) {
    return "SaveConfigurationRequires smtp_password（Authorizationcode/Password）";
  }
  if (settings.provider == "custom" && !settings.host) {
    return "CustomServicemerchant (custom) RequiredProvides smtp_host（SMTP ServerAddress）";
  }
  return std::nullopt;
}

}  // namespace

SkillResult config_check(const Map& call) {
  const Value config =
      this_module().call("_resolve_smtp_config", "provider"_a = call.get("provider", ""));
  const Settings settings = Settings::from_map(config);
  const Map checks;
  bool complete = true;
  for (const char* key : {"smtp_host", "smtp_port", "smtp_user", "smtp_password", "smtp_from"}) {
    const bool present = config.get(key).as<bool>();
    checks.set(key, present);
    complete = complete && present;
  }
  const Map summary{{"configured", complete}, {"provider", settings.provider}, {"checks", checks}};
  return {.success = complete,
          .message = check_report(settings, complete),
          .output = json::dump(summary)};
}

SkillResult config_save(const Map& call) {
  Settings settings = settings_to_save(call);
  if (const auto reason = reason_not_to_save(settings)) return SkillResult::failure(*reason);
  settings.port = settings.port.to_int();  // a port that is no number is the caller's error
  if (!settings.host) {
    return SkillResult::failure(
        "smtp_host WeiSetting。pleaseSpecify provider（if qq/gmail/163）ormanually fill smtp_host。");
  }
  this_module().call("_save_config", settings);

  const Map masked = with_masked_password(settings.to_python());
  return {
      .success = true,
      .message = format("✅ Email configurationSaved!\n{}\n\n"
                        "next step: useuse action='test' SendTestEmailValidationConfiguration。",
                        describe(masked, display_name(settings.provider, "Custom"))),
      .output = json::dump(masked)};
}

SkillResult config_load(const Map&) {
  const Map masked = with_masked_password(this_module().call("_load_config"));
  const Value provider = masked.get("provider");
  const Text message =
      masked.empty()
          ? "none yetEmail configuration。please useuse action='setup_guide' ViewConfigurationStep。"
          : "📧 whenfrontEmail configuration:\n" +
                describe(masked, display_name(provider, provider.or_else("Custom")));
  return {.success = true, .message = message, .output = json::dump(masked)};
}

SkillResult providers(const Map&) {
  Text message = "📧 Supports'sEmailServicemerchant:\n\n";
  const Map listing;
  for (const Preset& preset : presets()) {
    message += format("  {:<14} provider='{}'  ({}:{})\n", preset.display_name, preset.key,
                      preset.host, preset.port);
    listing.set(preset.key, Map{{"host", preset.host}, {"port", preset.port}});
  }
  message +=
      "  Custom         provider='custom'  (requires manualSpecify smtp_host)\n\n"
      "💡 Hint: useuse action='config_save', provider='qq', smtp_user='...', smtp_password='...' "
      "SaveConfiguration";
  return {.success = true, .message = message, .output = json::dump(listing)};
}

SkillResult guide(const Map&) {
  const Value text = this_module().call("_get_setup_guide_text");
  return {.success = true, .message = text, .output = text};
}

}  // namespace orvalle::mail_tool::actions
