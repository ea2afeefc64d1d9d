// The SMTP settings of the e-mail step, which differ from the `email` skill's in their sources.
#pragma once

#include "support/containers.hpp"

namespace orvalle::flow_runner {

// Each value stays as its source held it.
struct SmtpSettings {
  Value host;
  Value port;
  Value user;
  Value password;
  Value sender;
  Value use_tls;  // None until a source says either way

  bool complete() const { return host && user && password; }
};

// Each setting comes from the first source that has it: the step's parameters, the run's secrets,
// the application's `smtp` section, the saved mail configuration, the environment. The third and
// the fourth are read only while the settings are incomplete. ValueError if they stay so.
SmtpSettings smtp_settings(const Map& params, const Value& context);

}  // namespace orvalle::flow_runner
