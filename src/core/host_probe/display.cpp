#include "core/host_probe/display.hpp"

#include <algorithm>

#include "core/host_probe/variables.hpp"
#include "support/module.hpp"
#include "support/process.hpp"

namespace orvalle::host_probe {
namespace {

constexpr int kProbeSeconds = 3;

constexpr const char* kSessionVariables[] = {"DESKTOP_SESSION", "XDG_CURRENT_DESKTOP",
                                             "XDG_SESSION_DESKTOP", "GNOME_DESKTOP_SESSION_ID"};

bool is_readable(const Text& output) { return !output.contains("\uFFFD"); }

bool some_command_line_matches(const Text& pattern) {
  try {
    const ProcessOutput found = run_process(List{"pgrep", "-f", pattern}, kProbeSeconds);
    return found.status == 0 && !found.out.strip().empty() && is_readable(found.out + found.err);
  } catch (const Exception&) {
    return false;
  }
}

}  // namespace

Text system_name() { return library("platform").call("system").as<Text>(); }

bool is_desktop() {
  const Text system = system_name();
  if (system == "Windows" || system == "Darwin") return true;
  return system == "Linux" && this_module().call("_linux_has_real_display");
}

bool linux_has_real_display() {
  if (is_set("WAYLAND_DISPLAY") || variable("XDG_SESSION_TYPE") == "wayland") return true;
  const Text display = variable("DISPLAY");
  if (display.empty()) return false;
  if (std::ranges::any_of(kSessionVariables, is_set)) return true;
  return !this_module().call("_is_xvfb_display", display);
}

bool is_xvfb_display(const Text& display) {
  const Text number = display.lstrip(":").split(".", 1).front();
  // The number must end here, or a server for :10 would pass for one on :1.
  return some_command_line_matches("Xvfb :" + number + "([^0-9]|$)");
}

}  // namespace orvalle::host_probe
