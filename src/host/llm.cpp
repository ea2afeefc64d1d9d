#include "host/llm.hpp"

#include "support/errors.hpp"

namespace orvalle::host {

Value llm_client_class() { return import_from("core.llm", "LLMClient"); }
Value global_llm_client() { return import_from("core.llm", "get_llm_client")(); }

Value request_llm_client() {
  try {
    return import_from("agents.base", "_override_llm_var").call("get", None);
  } catch (const ImportError&) {
    return None;
  }
}

List chat_messages(const Value& system, const Value& user) {
  const Value message = import_from("core.llm", "Message");
  return {message("role"_a = "system", "content"_a = system),
          message("role"_a = "user", "content"_a = user)};
}

}  // namespace orvalle::host
