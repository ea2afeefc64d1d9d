// The effective SMTP settings, and how they are merged from their sources.
#pragma once

#include "support/containers.hpp"

namespace orvalle::mail_tool {

// The fields are Values because each stays exactly as its source held it. The defaults are those
// that apply when no source says anything.
struct Settings {
  Value provider = "";
  Value host = "";
  Value port = 587;
  Value user = "";
  Value password = "";
  Value sender = "";
  Value use_tls = true;
  Value use_ssl = false;

  static Settings of_provider(const Value& provider);  // its preset, or the defaults
  static Settings from_map(const Value& map);
  Map to_python() const;
};

// Merges, from the strongest: the arguments, the saved configuration, the application's `smtp`
// section when it is enabled, and the provider's preset. An empty argument asks for nothing; for
// `use_tls` only None does. Nothing is cached and nothing validated.
Settings resolve_smtp_config(const Value& provider, const Value& host, const Value& port,
                             const Value& user, const Value& password, const Value& sender,
                             const Value& use_tls);

}  // namespace orvalle::mail_tool
