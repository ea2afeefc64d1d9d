#include "agents/recall_agent/agent.hpp"

#include "host/logger.hpp"
#include "support/errors.hpp"
#include "support/text.hpp"

namespace orvalle::recall_agent {
namespace {

// Each is handled by the method of the same name with an underscore before it.
constexpr const char* kActions[] = {"save_conversation", "get_context",     "save_progress",
                                    "get_progress",      "search",          "summarize",
                                    "record_error",      "save_preference", "get_relevant"};

std::optional<Text> method_for(const Value& action) {
  for (const char* name : kActions) {
    if (action == name) return Text("_") + name;
  }
  return std::nullopt;
}

}  // namespace

void construct(const Value& self, const Map& keywords) {
  super("RecallAgent", self).call("__init__", spread(keywords));
}

Task<Value> process(host::Agent self, host::AgentContext context) {
  const Value action = context.input("memory_action");
  const Value session_id = context.session_id();
  try {
    if (const std::optional<Text> method = method_for(action)) {
      co_await self.call(*method, context, session_id);
    } else {
      host::logger().warning(format("Unknown memory operation: {}", action));
    }
  } catch (const Exception& error) {
    host::logger().error(format("memory agent processing failed: {}", error));
    context.set_result("memory_error", error.text());
  }
  co_return context;
}

}  // namespace orvalle::recall_agent
