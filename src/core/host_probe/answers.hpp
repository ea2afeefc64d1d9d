// The answers that the host asks for again and again, remembered from their first call.
#pragma once

#include "support/containers.hpp"
#include "support/module.hpp"

namespace orvalle::host_probe {

// Publishes `detect` with a memo of its own, which its `cache_clear()` empties.
void def_memoised(const Module& module, const char* name, bool (*detect)());

// Whether a browser must be started without its sandbox, shared memory and GPU.
bool needs_container_args();

// Forgets what was found out about the display. The Termux answer stays.
void clear_env_cache();

// The remembered answers, and the variables behind them exactly as they are set.
Map env_summary();

}  // namespace orvalle::host_probe
