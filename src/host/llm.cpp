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

Value chat_message(const char* role, const Value& content) {
  return import_from("core.llm", "Message")("role"_a = role, "content"_a = content);
}

List chat_messages(const Value& system, const Value& user) {
  return {chat_message("system", system), chat_message("user", user)};
}

}  // namespace orvalle::host
