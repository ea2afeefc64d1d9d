#include "core/host_probe/answers.hpp"

#include "core/host_probe/display.hpp"
#include "support/system.hpp"

namespace orvalle::host_probe {

void def_memoised(const Module& module, const char* name, bool (*detect)()) {
  const Value memoise = library("functools").call("lru_cache", "maxsize"_a = 1);
  module.set_attr(name, memoise(make_function(name, detect)));
}

bool needs_container_args() { return !this_module().call("is_desktop"); }

void clear_env_cache() {
  for (const char* answer : {"is_desktop", "needs_container_args"}) {
    this_module().attr(answer).call("cache_clear");
  }
}

Map env_summary() {
  const Value module = this_module();
  return {{"system", system_name()},
          {"is_desktop", module.call("is_desktop")},
          {"is_termux", module.call("is_termux")},
          {"needs_container_args", module.call("needs_container_args")},
          {"display", environment("DISPLAY")},
          {"wayland", environment("WAYLAND_DISPLAY")},
          {"xdg_session_type", environment("XDG_SESSION_TYPE")},
          {"desktop_session", environment("DESKTOP_SESSION")},
          {"xdg_current_desktop", environment("XDG_CURRENT_DESKTOP")}};
}

}  // namespace orvalle::host_probe
