#include "aiskills/console_tool/guards.hpp"

#include "aiskills/console_tool/route.hpp"
#include "host/logger.hpp"
#include "support/aiohttp.hpp"
#include "support/errors.hpp"

namespace orvalle::console_tool {
namespace {

using host::SkillResult;

constexpr const char* kAgentsRoute = "/api/agents";
constexpr int kCountSeconds = 10;

SkillResult agent_limit_reached(std::size_t count, const Value& limit) {
  return {
      .success = false,
      .error = format("Agent count limit reached ({0}/{1}). Cannot create more agents. "
                      "Maximum {1} agents allowed.",
                      count, limit),
      .data = Map{{"agent_limit_reached", true}, {"current_count", count}, {"max_agents", limit}}};
}

Task<Refusal> check_agent_count(Value self) {
  try {
    const Value url = self.call("_get_base_url") + kAgentsRoute;
    const Map options{{"timeout", aiohttp::total_timeout(kCountSeconds)}};
    const aiohttp::Response response = co_await aiohttp::request_once("GET", url, options);
    if (response.status() != 200) co_return std::nullopt;

    const Value listing = co_await response.json();
    const std::size_t count = listing.get("agents", List()).size();
    const Value limit = self.attr("MAX_AGENTS");
    if (count >= limit) co_return agent_limit_reached(count, limit);
  } catch (const Exception& error) {
    host::logger().debug(format("Agent count pre-check failed (non-blocking): {}", error));
  }
  co_return std::nullopt;
}

}  // namespace

Task<Refusal> find_refusal(Value self, Call call) {
  if (call.path.empty()) co_return SkillResult::failure("API path not specified");
  if (!call.route.starts_with(kApiRoot)) {
    co_return SkillResult::failure("API path must start with /api/");
  }
  if (self.attr("BLOCKED_PATHS").contains(call.route)) {
    co_return SkillResult::failure("Forbidden to call sensitive interface: " + call.path);
  }
  if (call.method == "POST" && call.route == kAgentsRoute) {
    co_return co_await check_agent_count(self);
  }
  co_return std::nullopt;
}

bool is_sensitive_path(const Value& self, const Text& path) {
  for (const Text& prefix : self.attr("_SENSITIVE_PREFIXES").as<std::vector<Text>>()) {
    if (path == prefix || path.starts_with(prefix + "/")) return true;
  }
  return false;
}

}  // namespace orvalle::console_tool
