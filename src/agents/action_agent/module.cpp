#include "support/module.hpp"

#include "agents/action_agent/agent.hpp"
#include "agents/action_agent/planning.hpp"
#include "agents/action_agent/prompts.hpp"
#include "agents/action_agent/tools.hpp"
#include "host/logger.hpp"

using namespace orvalle;
using namespace orvalle::action_agent;

ORVALLE_MODULE(action_agent, m) {
  m.doc("The tool agent, which runs code and calls skills as told or on a model's plan.");
  host::create_logger(m, "orvalle.agent.tool");

  host::agent_class(m, "ActionAgent", "action_agent",
                    "Professional agent responsible for code execution and tool calls")
      .attr("SYSTEM_PROMPT", kPlanningPrompt)
      .def("__init__", &construct, "**kwargs"_a)
      .def("process", &process, "context"_a)
      .def("_execute_direct", &execute_direct, "context"_a)
      .def("_call_skill_direct", &call_skill_direct, "context"_a)
      .def("_auto_execute", &auto_execute, "context"_a)
      .def("_run_code", &run_code, "language"_a, "code"_a)
      .def("_invoke_skill", &invoke_skill, "skill_name"_a, "params"_a)
      .def("_analyze_result", &analyze_result, "context"_a)
      .def("get_execution_log", &execution_log, "limit"_a = 50)
      .def("clear_execution_log", &clear_execution_log)
      .publish();
}
