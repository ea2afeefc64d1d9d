#include "aiskills/mail_tool/presets.hpp"

#include <algorithm>

#include "mail/smtp.hpp"

namespace orvalle::mail_tool {
namespace {

constexpr const char* kEnableSmtpHint = "requires firstinMailSettinginopenStart SMTP Service。";
constexpr const char* kEnterpriseHint =
    "useuseenterpriseMailPassword，requires adminopenStart SMTP Permission。";

constexpr Preset kPresets[] = {
    {"gmail", "smtp.gmail.com", 587, "Gmail",
     "App-specific password required（not login password）。How to enable: Google Account → Security → 2-Step Verification → App passwords。"},
    {"qq", "smtp.qq.com", 587, "QQ Mail",
     "Authorization code required（not QQ password）。How to obtain: QQ Mail → Settings → Account → POP3/SMTP service → Generate authorization code。"},
    {"163", "smtp.163.com", 465, "163 Mail",
     "Authorization code required。How to obtain: 163 Mail → Setting → POP3/SMTP/IMAP → openstart andSettingAuthorizationPassword。"},
    {"126", "smtp.126.com", 465, "126 Mail",
     "Authorization code required。How to obtain: 126 Mail → Setting → POP3/SMTP/IMAP → openstart andSettingAuthorizationPassword。"},
    {"outlook", "smtp-mail.outlook.com", 587, "Outlook / Hotmail",
     "directly useuseLoginPasswordwill do。ifresultEnabledTwo-stepValidation，needCreateshouldusePassword。"},
    {"sina", "smtp.sina.com", 587, "Sina Mail", kEnableSmtpHint},
    {"sohu", "smtp.sohu.com", 465, "Sohu Mail", kEnableSmtpHint},
    {"aliyun", "smtp.qiye.aliyun.com", 465, "Alibaba Enterprise Mail", kEnterpriseHint},
    {"tencent_exmail", "smtp.exmail.qq.com", 465, "Tencent Enterprise Mail", kEnterpriseHint},
};

}  // namespace

bool Preset::use_ssl() const { return port == mail::kImplicitTlsPort; }

std::span<const Preset> presets() { return kPresets; }

const Preset* find_preset(const Value& provider) {
  const auto found =
      std::ranges::find_if(kPresets, [&](const Preset& preset) { return provider == preset.key; });
  return found == std::end(kPresets) ? nullptr : found;
}

Map preset_table() {
  Map table;
  for (const Preset& preset : kPresets) {
    const Map row{{"host", preset.host}, {"port", preset.port}, {"use_tls", preset.use_tls()}};
    if (preset.use_ssl()) row.set("use_ssl", true);
    row.set("display_name", preset.display_name);
    row.set("hint", preset.hint);
    table.set(preset.key, row);
  }
  return table;
}

}  // namespace orvalle::mail_tool
