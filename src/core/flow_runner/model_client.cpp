#include "core/flow_runner/model_client.hpp"

#include "core/flow_runner/run_log.hpp"
#include "host/config.hpp"
#include "host/llm.hpp"
#include "support/errors.hpp"
#include "support/system.hpp"

namespace orvalle::flow_runner {
namespace {

struct Endpoint {
  Value provider;
  Value api_key;
  Value base_url;
  Value model;
};

// The library's entries are laid over the main model, up to the one marked as the fall-back.
Endpoint configured_endpoint(const Value& main, const Value& library) {
  Endpoint endpoint{.provider = main.attr("provider").or_else("openai"),
                    .api_key = main.attr("api_key").or_else(""),
                    .base_url = main.attr("base_url").or_else(""),
                    .model = main.attr("model").or_else("gpt-4")};
  for (const Value& entry : library.or_else(List())) {
    const Value api_key = entry.attr("api_key", None);
    if (!api_key || !entry.attr("enabled", true)) continue;
    endpoint = {.provider = entry.attr("provider", None).or_else(endpoint.provider),
                .api_key = api_key,
                .base_url = entry.attr("base_url", None).or_else(endpoint.base_url),
                .model = entry.attr("model", None).or_else(endpoint.model)};
    if (entry.attr("is_global_fallback", false)) break;
  }
  for (const char* variable : {"ORVALLE_LLM_API_KEY", "OPENAI_API_KEY", "ZHIPUAI_API_KEY"}) {
    if (!endpoint.api_key) endpoint.api_key = environment(variable);
  }
  return endpoint;
}

// The application's client, if it has one that `accept` takes, once `announce` has logged it. Any
// failure, the announcement's included, counts as none.
template <class Announce>
Value global_client(bool (*accept)(const Value&), const Announce& announce) {
  Value accepted;
  ignore_errors([&] {
    if (Value client = host::global_llm_client(); accept(client)) {
      announce(client);
      accepted = client;
    }
  });
  return accepted;
}

bool exists(const Value& client) { return !client.is_none(); }

Value client_of_last_resort(const Value& passed_in, const RunLog& log) {
  if (exists(passed_in)) {
    log.warning("llm step LLM client api_key is empty, call may fail (provider=%s)",
                passed_in.attr("provider", "?"));
    return passed_in;
  }
  const auto warn = [&](const Value& client) {
    log.warning("llm step global LLM client api_key is empty, call may fail (provider=%s)",
                client.attr("provider"));
  };
  if (Value client = global_client(exists, warn); exists(client)) return client;
  log.warning("Unable to get LLM client");
  return None;
}

}  // namespace

bool is_usable(const Value& client) {
  return exists(client) &&
         (client.attr("provider", "openai") == "ollama" || client.attr("api_key", None) ||
          client.attr("base_url", None).or_else("").contains("localhost"));
}

Value select_client(const Engine& self, const Value& context) {
  host::llm_client_class();  // without the library no source is of any use
  const RunLog log(context);
  const auto announce = [&](const char* line, const Value& client) {
    log.info(line, client.attr("provider", "?"), client.attr("model", "?"));
    return client;
  };

  const Value passed_in = context.get("llm_client");
  if (is_usable(passed_in)) {
    return announce("llm step using passed-in LLM client (provider=%s, model=%s)", passed_in);
  }
  if (const Value client = host::request_llm_client(); is_usable(client)) {
    return announce("llm step using request-level override LLM client (provider=%s, model=%s)",
                    client);
  }
  if (const Value client = self.call("_create_llm_from_model_chain"); exists(client)) {
    return announce(
        "llm step using LLM client created from model chain config (provider=%s, model=%s)",
        client);
  }
  const auto announce_global = [&](const Value& client) {
    log.info("llm step using global LLM client (provider=%s, model=%s)", client.attr("provider"),
             client.attr("model"));
  };
  if (const Value client = global_client(is_usable, announce_global); exists(client)) {
    return client;
  }
  return client_of_last_resort(passed_in, log);
}

Value configured_client(const Engine&) {
  try {
    const Value client_class = host::llm_client_class();
    const Value config = host::app_config();
    const Value main = config.attr("llm");
    const auto [provider, api_key, base_url, model] =
        configured_endpoint(main, config.attr("models_library", None));
    if (!api_key && provider != "ollama" && !base_url) return None;

    const Map settings{
        {"provider", provider}, {"api_key", api_key}, {"base_url", base_url}, {"model", model}};
    for (const char* name : {"temperature", "max_tokens", "timeout", "max_retries", "reasoning",
                             "anthropic_api_key", "context_window"}) {
      settings.set(name, main.attr(name));
    }
    return client_class(spread(settings));
  } catch (const Exception& error) {
    LentLog::current().debug("Failed to create LLM client from model chain config: %s", error);
    return None;
  }
}

}  // namespace orvalle::flow_runner
