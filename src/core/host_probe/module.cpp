#include "support/module.hpp"

#include "core/host_probe/answers.hpp"
#include "core/host_probe/display.hpp"
#include "core/host_probe/termux.hpp"
#include "host/logger.hpp"

using namespace orvalle;
using namespace orvalle::host_probe;

ORVALLE_MODULE(host_probe, m) {
  m.doc("Tells a desktop with a real display from a headless, container or Termux host.");
  host::create_logger(m, "orvalle.host_probe");

  def_memoised(m, "is_desktop", &is_desktop);
  def_memoised(m, "is_termux", &is_termux);
  def_memoised(m, "needs_container_args", &needs_container_args);
  m.def("clear_env_cache", &clear_env_cache);
  m.def("get_env_summary", &env_summary);

  m.def("_linux_has_real_display", &linux_has_real_display);
  m.def("_is_xvfb_display", &is_xvfb_display, "display"_a);
}
