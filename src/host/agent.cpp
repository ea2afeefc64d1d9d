#include "host/agent.hpp"

namespace orvalle::host {

Value Agent::ask_for_json(const List& messages) const { return call("_call_llm_json", messages); }

Value Agent::ask_for_json(const List& messages, const List& required_fields) const {
  return call("_call_llm_json", messages, "required_fields"_a = required_fields);
}

Class agent_class(const Module& module, const char* class_name, const char* name,
                  const char* description) {
  return Class(module, class_name, import_from("agents.base", "BaseAgent"))
      .attr("name", name)
      .attr("description", description);
}

}  // namespace orvalle::host
