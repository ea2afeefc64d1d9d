#include "core/flow_runner/steps/llm.hpp"

#include "core/flow_runner/model_client.hpp"
#include "core/flow_runner/run_log.hpp"
#include "core/flow_runner/step.hpp"
#include "core/flow_runner/steps/parameters.hpp"
#include "host/llm.hpp"

namespace orvalle::flow_runner {
namespace {

constexpr const char* kDefaultSystem =
    "You are a helpful assistant. "
    "Please provide accurate and concise answers based on the user's request.";

Value usable_client(const Engine& engine, const Value& context) {
  const LentLog lent(context);
  Value client = engine.call("_get_llm_client", context);
  if (client.is_none()) {
    throw RuntimeError(
        "LLM client unavailable, cannot execute llm step.Please ensure LLM is configured in admin "
        "panel (Admin Panel → 🧬LLM Settings → Add model and fill in API Key).");
  }
  if (is_usable(client)) return client;

  Value configured = engine.call("_create_llm_from_model_chain");
  if (!configured.attr("api_key", None)) {
    throw RuntimeError(
        "LLM client missing API Key, cannot call LLM."
        "Please configure API Key for the main model in Admin Panel → 🧬LLM Settings.");
  }
  RunLog(context).info(
      "llm step switched to model chain configured client (original client api_key was empty)");
  return configured;
}

}  // namespace

Task<Value> llm_step(Engine self, Map params, Value context) {
  const Value prompt =
      required(params, "prompt", "llm step missing prompt parameter (prompt content)");
  const Value model = params.get("model");
  const double temperature = params.get("temperature", 0.7).to_float();
  const std::int64_t max_tokens = whole_number(params.get("max_tokens", 4096));
  const List messages = host::chat_messages(params.get("system", kDefaultSystem), prompt);

  Value client = usable_client(self, context);
  if (model && model != client.attr("model")) {
    client = host::llm_client_class()("provider"_a = client.attr("provider"),
                                      "api_key"_a = client.attr("api_key"),
                                      "base_url"_a = client.attr("base_url"), "model"_a = model,
                                      "temperature"_a = temperature, "max_tokens"_a = max_tokens);
  }

  const RunLog log(context);
  log.info("Calling LLM: prompt=%s", log.mask().excerpt(prompt, 200));
  const Value response = co_await client.call("chat", messages);
  if (!response.attr("success")) {
    throw RuntimeError(format("LLM call failed: {}", response.attr("error")));
  }
  co_return response.attr("content").or_else(kNoOutput);
}

}  // namespace orvalle::flow_runner
