// The saved mail configuration, ~/.orvalle/data/email_config.json.
//
// The file is one JSON object with the keys of Settings, each of them optional. It holds the
// password in plain text, so only its owner may read it.
#pragma once

#include "support/containers.hpp"
#include "support/path.hpp"

namespace orvalle::mail_tool {

Path config_path();

// Empty when there is no file, and, with a warning, when it cannot be understood.
Map load_config();

void save_config(const Value& config);

}  // namespace orvalle::mail_tool
