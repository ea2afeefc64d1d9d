// Whether a person can see what the host draws.
#pragma once

#include "support/text.hpp"

namespace orvalle::host_probe {

Text system_name();  // "Linux", "Darwin", "Windows", ...

// Windows and macOS always are, Linux is when it has a real display, and nothing else is.
bool is_desktop();

// `_linux_has_real_display`: Wayland, or any X display that Xvfb does not serve. It starts a
// process only when the environment leaves that open.
bool linux_has_real_display();

// `_is_xvfb_display`: asks pgrep, for 3 seconds at most. A probe that fails says no.
bool is_xvfb_display(const Text& display);

}  // namespace orvalle::host_probe
