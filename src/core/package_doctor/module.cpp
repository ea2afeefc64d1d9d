#include "support/module.hpp"

#include "core/package_doctor/background.hpp"
#include "core/package_doctor/check_run.hpp"
#include "core/package_doctor/installer.hpp"
#include "core/package_doctor/presence.hpp"
#include "core/package_doctor/table.hpp"
#include "host/logger.hpp"

using namespace orvalle;
using namespace orvalle::package_doctor;

ORVALLE_MODULE(package_doctor, m) {
  m.doc("Finds out which of the skills' optional packages are missing, and installs them.");
  host::create_logger(m, "orvalle.deps");
  publish_tables(m);
  m.set_attr(kDoneFlag, false);
  m.set_attr(kRunningFlag, false);

  m.def("_is_platform_match", &is_platform_match, "dep"_a);
  m.def("_is_module_available", &is_module_available, "import_name"_a);
  m.def("_check_version", &check_version, "import_name"_a, "min_version"_a);
  m.def("get_deps_status", &dependency_status);

  m.def("_get_python_executable", &python_executable);
  m.def("_is_skip_deps", &is_skip_deps);
  m.def("_get_pip_index_args", &pip_index_args);
  m.def("_pip_install", &pip_install, "pip_names"_a, "category"_a = "");

  m.def("check_and_install_deps", &check_and_install, "categories"_a = None, "auto_fix"_a = true,
        "silent"_a = false);
  m.def("ensure_skill_deps", &ensure_skill_deps, "skill_category"_a);
  m.def("start_background_check", &start_background_check);
  m.def("wait_background_check", &wait_background_check, "timeout"_a = 30.0);
}
