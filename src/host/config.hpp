// The host's application configuration, and the places where it keeps its files.
#pragma once

#include "support/path.hpp"

namespace orvalle::host {

// `config.get_config().config`, whose sections are read by attribute. It may throw anything, and
// every reader falls back to its defaults.
Value app_config();

Path app_directory();   // ~/.orvalle
Path data_directory();  // ~/.orvalle/data

}  // namespace orvalle::host
