#include "core/host_probe/termux.hpp"

#include "core/host_probe/variables.hpp"

namespace orvalle::host_probe {

bool is_termux() {
  const Value path = library("os.path");  // unlike pathlib, it does not raise when access is denied
  return path.call("isdir", "/data/data/com.termux") || is_set("TERMUX_VERSION") ||
         is_set("PROOT_SERVICE") || path.call("isfile", "/system/bin/app_process");
}

}  // namespace orvalle::host_probe
