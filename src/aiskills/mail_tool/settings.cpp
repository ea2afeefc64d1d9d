#include "aiskills/mail_tool/settings.hpp"

#include "aiskills/mail_tool/presets.hpp"
#include "host/config.hpp"
#include "support/errors.hpp"
#include "support/module.hpp"

namespace orvalle::mail_tool {
namespace {

struct Field {
  const char* key;
  Value Settings::* member;
};

constexpr Field kFields[] = {
    {"provider", &Settings::provider},      {"smtp_host", &Settings::host},
    {"smtp_port", &Settings::port},         {"smtp_user", &Settings::user},
    {"smtp_password", &Settings::password}, {"smtp_from", &Settings::sender},
    {"use_tls", &Settings::use_tls},        {"use_ssl", &Settings::use_ssl},
};

// All of the section or, when it is disabled or cannot be read, none of it.
Map application_section() {
  try {
    const Value section = host::app_config().attr("smtp");
    if (!section || !section.attr("enabled")) return {};
    Map values;
    for (const Field& field : kFields) values.set(field.key, section.attr(field.key));
    return values;
  } catch (const Exception&) {
    return {};
  }
}

}  // namespace

Settings Settings::of_provider(const Value& provider) {
  const Preset* preset = find_preset(provider);
  if (!preset) return {.provider = provider};
  return {.provider = provider,
          .host = preset->host,
          .port = preset->port,
          .use_tls = preset->use_tls(),
          .use_ssl = preset->use_ssl()};
}

Settings Settings::from_map(const Value& map) {
  Settings settings;
  for (const auto& [key, member] : kFields) settings.*member = map.get(key, settings.*member);
  return settings;
}

Map Settings::to_python() const {
  Map map;
  for (const auto& [key, member] : kFields) map.set(key, this->*member);
  return map;
}

Settings resolve_smtp_config(const Value& provider, const Value& host, const Value& port,
                             const Value& user, const Value& password, const Value& sender,
                             const Value& use_tls) {
  const Value saved = this_module().call("_load_config");
  const Map application = application_section();

  // Texts and the port pass over empty values, but a flag stops at the first source that has it.
  const auto first_present = [&](const Value& asked, const char* key) {
    return asked.or_else(saved.get(key)).or_else(application.get(key, ""));
  };
  const auto first_stated = [&](const char* key, const Value& fallback) {
    return saved.get(key, application.get(key, fallback));
  };

  Settings settings = Settings::of_provider(first_present(provider, "provider"));
  settings.host = first_present(host, "smtp_host").or_else(settings.host);
  settings.port = first_present(port, "smtp_port").or_else(settings.port);
  settings.user = first_present(user, "smtp_user");
  settings.password = first_present(password, "smtp_password");
  settings.sender = first_present(sender, "smtp_from");
  if (!settings.sender && settings.user) settings.sender = settings.user;
  settings.use_tls = use_tls.is_none() ? first_stated("use_tls", settings.use_tls) : use_tls;
  settings.use_ssl = first_stated("use_ssl", settings.use_ssl);
  return settings;
}

}  // namespace orvalle::mail_tool
