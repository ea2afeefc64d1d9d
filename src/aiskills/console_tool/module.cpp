#include "support/module.hpp"

#include "aiskills/console_tool/guards.hpp"
#include "aiskills/console_tool/server.hpp"
#include "aiskills/console_tool/skill.hpp"
#include "host/logger.hpp"

using namespace orvalle;
using namespace orvalle::console_tool;

ORVALLE_MODULE(console_tool, m) {
  m.doc(R"(aiskills/console_tool - Admin API Skill

Serves the configuration assistant: calls all admin APIs of the application directly, by local HTTP
requests to the admin server's endpoints and without command line or file system access.

The API token is attached automatically, so sensitive routes such as /api/config/set can be reached.
The time-out is 60 seconds for ordinary operations and 120 seconds for uploads.
)");
  host::create_logger(m, "orvalle.skills.admin_api");

  host::skill_class(m, "AdminApiSkill", skill_info())
      .doc("Admin API tool — Directly call Orvalle admin interface")
      .attr("MAX_AGENTS", kMaxAgents)
      .attr("BLOCKED_PATHS", set_from(list_of(kBlockedPaths)))
      .attr("_SENSITIVE_PREFIXES", tuple_from(list_of(kSensitivePrefixes)))
      .def("__init__", &construct)
      .def("_get_base_url", &base_url)
      .method_doc("_get_base_url", "Fetch API server base URL")
      .def("_is_sensitive_path", &is_sensitive_path, "path"_a)
      .method_doc("_is_sensitive_path", "Determine if path needs API token attached")
      .def("execute", &execute, "**kwargs"_a)
      .publish();
}
