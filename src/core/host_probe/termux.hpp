// Termux, the Linux environment on Android.
#pragma once

namespace orvalle::host_probe {

// True inside a proot guest of it as well. A path that cannot be examined counts as absent.
bool is_termux();

}  // namespace orvalle::host_probe
