#include "support/module.hpp"

#include "core/flow_runner/definitions.hpp"
#include "core/flow_runner/dispatch.hpp"
#include "core/flow_runner/expression.hpp"
#include "core/flow_runner/history.hpp"
#include "core/flow_runner/model_client.hpp"
#include "core/flow_runner/path_scanner.hpp"
#include "core/flow_runner/produced_files.hpp"
#include "core/flow_runner/run.hpp"
#include "core/flow_runner/schedule.hpp"
#include "core/flow_runner/steps/alarm.hpp"
#include "core/flow_runner/steps/browser.hpp"
#include "core/flow_runner/steps/control.hpp"
#include "core/flow_runner/steps/email.hpp"
#include "core/flow_runner/steps/http.hpp"
#include "core/flow_runner/steps/keyboard.hpp"
#include "core/flow_runner/steps/llm.hpp"
#include "core/flow_runner/steps/programs.hpp"
#include "core/flow_runner/steps/skill.hpp"
#include "core/flow_runner/templates.hpp"
#include "host/logger.hpp"
#include "host/utils.hpp"
#include "support/classes.hpp"

using namespace orvalle;
using namespace orvalle::flow_runner;

ORVALLE_MODULE(flow_runner, m) {
  m.doc("The workflow engine: stores, schedules and runs an agent's step-by-step automations.");
  host::create_logger(m, "orvalle.workflow");
  host::import_utilities(m, {"generate_id", "timestamp", "truncate_str"});
  m.set_attr("_ALLOWED_BUILTINS", allowed_builtins());
  m.set_attr("_FILE_EXT_PATTERN", file_path_pattern());
  m.set_attr("_SAFE_PATH_RE", safe_segment_pattern());

  m.def("_safe_eval", &safe_eval, "expression"_a, "context"_a);
  m.def("_safe_path_segment", &safe_path_segment, "value"_a, "field_name"_a = "path");
  m.def("_detect_files_in_result", &detect_files, "step_type"_a, "step_result"_a, "step_params"_a);

  constexpr Keyword agent = "agent_path"_a;
  constexpr Keyword workflow = "workflow_id"_a;
  constexpr Keyword params = "params"_a;
  constexpr Keyword context = "context"_a;

  Class(m, "WorkflowEngine")
      .def("__init__", &construct, "storage"_a = None)

      // Definitions
      .def("list_workflows", &list_workflows, agent = None)
      .def("get_workflow", &get_workflow, agent, workflow)
      .def("create_workflow", &create_workflow, agent, "data"_a)
      .def("update_workflow", &update_workflow, agent, workflow, "data"_a)
      .def("delete_workflow", &delete_workflow, agent, workflow)
      .def("duplicate_workflow", &duplicate_workflow, agent, workflow, "new_name"_a = None)
      .def("toggle_workflow", &toggle_workflow, agent, workflow, "enabled"_a = None)
      .def("reorder_steps", &reorder_steps, agent, workflow, "step_ids"_a)
      .def("_setup_workflow_schedule", &setup_schedule, agent, workflow, "schedule_config"_a)
      .def("_remove_workflow_schedule", &remove_schedule, agent, workflow)

      // Past runs
      .def("list_runs", &list_runs, agent, workflow = None, "limit"_a = 20)
      .def("list_all_runs", &list_all_runs, "limit"_a = 100)
      .def("get_run", &get_run, agent, "run_id"_a)
      .def("delete_run", &delete_run, agent, "run_id"_a)
      .def("delete_all_runs", &delete_all_runs)
      .def("cleanup_old_runs", &cleanup_old_runs, agent, workflow = None, "keep_count"_a = 50)
      .def("get_stats", &get_stats, agent = None)

      // Running
      .def("run_workflow", &run_workflow, agent, workflow, "variables"_a = None,
           "skill_registry"_a = None, "executor"_a = None, "llm_client"_a = None)
      .def("_execute_step", &execute_step, "step"_a, context)
      .def("_render_template", &render_template, "template"_a, context)
      .def("_render_params", &render_params, params, context)
      .def("_get_llm_client", &select_client, context)
      .def("_create_llm_from_model_chain", &configured_client)

      // Executors
      .def("_step_condition", &condition_step, params, context)
      .def("_step_delay", &delay_step, params, context)
      .def("_step_shell", &shell_step, params, context)
      .def("_step_code", &code_step, params, context)
      .def("_step_llm", &llm_step, params, context)
      .def("_step_skill", &skill_step, params, context)
      .def("_step_api_call", &api_call_step, params, context)
      .def("_step_alarm", &alarm_step, params, context)
      .def("_step_send_email", &send_email_step, params, context)
      .def("_step_browser_open", &browser_open_step, params, context)
      .def("_step_browser_extract", &browser_extract_step, params, context)
      .def("_step_browser_screenshot", &browser_screenshot_step, params, context)
      .def("_step_keyboard", &keyboard_step, params, context)
      .def("_keyboard_via_browser", &press_in_page, "page"_a, "key"_a, "wait"_a)
      .def("_keyboard_type_via_browser", &type_in_page, "page"_a, "text"_a, "clear"_a, "delay_ms"_a,
           "wait"_a)
      .def("_keyboard_xdotool_key", &press_on_display, "key"_a, "window_id"_a, "wait"_a, "env"_a)
      .def("_keyboard_xdotool_type", &type_on_display, "text"_a, "window_id"_a, "clear"_a,
           "delay_ms"_a, "wait"_a, "env"_a)
      .publish();
}
