// The environment and the clock, read through Python at each use so that the host's view holds.
#pragma once

#include "support/text.hpp"

namespace orvalle {

// A variable of os.environ; `fallback` only when it is not set at all.
Text environment(const char* name, const Text& fallback = "");

double unix_time();  // time.time()

// The local date and time in a strftime format.
Text local_time(const char* pattern = "%Y-%m-%d %H:%M:%S");

// The local date and time in ISO 8601 without a zone: now, or at a Unix time.
Text iso_time(std::optional<double> moment = std::nullopt);

}  // namespace orvalle
