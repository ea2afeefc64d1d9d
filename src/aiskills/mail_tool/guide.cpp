#include "aiskills/mail_tool/guide.hpp"

#include "aiskills/mail_tool/presets.hpp"

namespace orvalle::mail_tool {
namespace {

constexpr const char* kGuide = R"({rule}
📧 Email SMTP configurationguide
{rule}

📋 juststyleMon（Recommended）: Admin managementinterfaceConfiguration
  👉 frontto【Admin management → ⚙️SystemConfiguration → 📧EmailSendConfiguration(SMTP)】
  SelectEmailServicemerchant，Fill inMailAddressandAuthorizationcode，ClickSavewill do。
  SupportsSendTestEmailValidationConfigurationiswhether1stconfirm。

📋 juststyle2nd: ViaChatConfiguration
  useuse email Skill: action='config_save', provider='qq', smtp_user='you@qq.com', smtp_password='Authorizationcode'

Supports'sServicemerchant:
{providers}
  - Custom       provider='custom' and manuallySpecify smtp_host

⚠️ ImportantHint:
  - QQ MailAuthorization code required（not QQ password）
  - 163/126 MailneeduseuseAuthorizationPassword
  - Gmail App-specific password required
  - Outlook candirectly useuseLoginPassword
{rule}
)";

}  // namespace

Text setup_guide() {
  std::vector<Text> providers;
  for (const Preset& preset : presets()) {
    providers.push_back(format("  - {:<12} provider='{}'", preset.display_name, preset.key));
  }
  return format(kGuide, "rule"_a = Text("═").repeat(47), "providers"_a = join("\n", providers));
}

}  // namespace orvalle::mail_tool
