#include "support/module.hpp"

#include "core/settings_guard/backups.hpp"
#include "core/settings_guard/config_file.hpp"
#include "core/settings_guard/content_scan.hpp"
#include "core/settings_guard/diff.hpp"
#include "core/settings_guard/names.hpp"
#include "core/settings_guard/patterns.hpp"
#include "core/settings_guard/ports.hpp"
#include "core/settings_guard/sections.hpp"
#include "core/settings_guard/validation.hpp"
#include "support/classes.hpp"

using namespace orvalle;
using namespace orvalle::settings_guard;

ORVALLE_MODULE(settings_guard, m) {
  m.doc("Validation, backups, atomic saving, restore and diff of the application configuration.");
  m.set_attr("VALID_LLM_PROVIDERS",
             set_from(List{"openai", "anthropic", "ollama", "zhipu", "custom"}));
  m.set_attr("VALID_EXECUTION_MODES", set_from(List{"local", "sandbox"}));
  m.set_attr("SANDBOX_MEMORY_RE", sandbox_memory_pattern());
  m.set_attr("MAX_JSON_SIZE_BYTES", 10 * kMegabyte);
  m.set_attr("MIN_PORT", 1);
  m.set_attr("MAX_PORT", 65535);
  m.set_attr("SUSPICIOUS_PATTERNS", suspicious_patterns());
  m.set_attr("AGENT_NAME_RE", agent_name_pattern());
  m.set_attr("MAX_BACKUPS", 20);
  m.set_attr("BACKUP_NAME_PATTERN", "config_{datetime}.json");

  Class(m, "SettingsGuard")
      .doc("Guards one configuration file. It takes no lock and logs nothing.")
      .def("__init__", &construct, "config_file_path"_a, "backup_dir"_a = "")
      .property("config_file", &config_file)
      .property("backup_dir", &backup_directory)
      .def("backup", &back_up)
      .def("_cleanup_old_backups", &prune_backups)
      .def("_get_sorted_backups", &sorted_backups)
      .def("list_backups", &list_backups)
      .def("validate", &validate, "config_data"_a)
      .def("_validate_llm", &as_method<check_llm>, "llm"_a, "errors"_a)
      .def("_validate_executor", &as_method<check_executor>, "executor"_a, "errors"_a)
      .def("_validate_agent", &as_method<check_agent>, "agent"_a, "errors"_a)
      .def("_validate_models_library", &as_method<check_models>, "models"_a, "errors"_a)
      .def("_validate_json_size", &as_method<check_size>, "config_data"_a, "errors"_a)
      .def("_validate_no_injection", &check_content, "config_data"_a, "errors"_a)
      .def("_scan_suspicious", &scan_content, "obj"_a, "path"_a)
      .def("_validate_agent_names", &as_method<check_names>, "config_data"_a, "errors"_a)
      .def("_validate_ports", &check_ports, "config_data"_a, "errors"_a)
      .def("_scan_ports_recursive", &scan_ports, "obj"_a, "path"_a, "known_fields"_a, "errors"_a)
      .def("safe_save", &safe_save, "new_config_data"_a)
      .def("_atomic_write", &write_config, "config_data"_a)
      .def("restore_latest", &restore_latest)
      .def("get_diff", &diff_with_file, "new_config_data"_a)
      .def("_diff_recursive", &diff_values, "old"_a, "new"_a, "path"_a, "changed"_a, "added"_a,
           "removed"_a)
      .publish();
}
