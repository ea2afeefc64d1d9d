// The mail providers whose SMTP settings are known.
#pragma once

#include "support/containers.hpp"

namespace orvalle::mail_tool {

struct Preset {
  const char* key;
  const char* host;
  int port;
  const char* display_name;
  const char* hint;  // shown after a rejected login

  bool use_ssl() const;
  bool use_tls() const { return !use_ssl(); }
};

std::span<const Preset> presets();

// Null for "custom", for an unknown provider and for none.
const Preset* find_preset(const Value& provider);

// The table as Python sees it: `SMTP_PRESETS`.
Map preset_table();

}  // namespace orvalle::mail_tool
