#include "aiskills/market_client/install.hpp"

#include "aiskills/market_client/package.hpp"
#include "aiskills/market_client/registry.hpp"
#include "aiskills/market_client/scratch.hpp"
#include "aiskills/market_client/tool.hpp"
#include "host/logger.hpp"

namespace orvalle::market_client {
namespace {

struct Source {
  const char* name;
  const char* success_line;
};

constexpr Source kTool{"clawhub", "ClawHub skill installation successful: {} v{}"};
constexpr Source kRegistry{"clawhub-api", "ClawHub skill installation successful (API): {} v{}"};

Map conclude(const Client& self, const Value& slug, const Value& version, const Source& source) {
  self.call("_record_install", slug, version, source.name);
  host::logger().info(format(source.success_line, slug, version));
  const Path target = self.skills_dir() / slug;
  return {{"ok", true}, {"slug", slug}, {"version", version}, {"path", target.str()}};
}

// The tool may have put the skill into a "skills" folder of its own.
void lift_if_nested(const Path& target) {
  const Path nested = target.parent() / "skills" / target.name();
  if (!target.exists() && nested.exists()) library("shutil").call("move", nested, target);
}

}  // namespace

Task<Value> install(Client self, Value slug, Value version, Value force) {
  if (!is_safe_slug(slug)) co_return failure(format("Skill does not exist: {}", slug));
  restore_set_aside(self.skills_dir(), slug);
  if ((self.skills_dir() / slug).exists() && !force) {
    co_return failure(format("Skill {} already installed, use force=true to overwrite", slug));
  }
  remove_abandoned_scratch(self.skills_dir());
  const char* way = self.tool() ? "_install_cli" : "_install_api";
  co_return co_await self.call(way, slug, version, force);
}

Task<Map> install_with_tool(Client self, Value slug, Value version, bool force) {
  try {
    const ToolRun run = co_await tool::install(self, slug, version, force);
    const Text transcript = run.transcript();  // must be UTF-8 even after a success
    if (!run.succeeded()) {
      host::logger().error("clawhub install failed: " + transcript);
      co_return failure("Installation failed: " + run.excerpt());
    }

    const Path target = self.skills_dir() / slug;
    lift_if_nested(target);
    if (!target.exists()) {
      co_return failure(format("Installation directory does not exist: {}", target));
    }
    self.call("_link_to_aiskills", slug, target);
    if (!version) {
      const Value details = co_await self.call("get_skill_info", slug);
      version = details.or_else(Map()).get("version").or_else("");
    }
    co_return conclude(self, slug, version, kTool);
  } catch (const TimeoutError&) {
    co_return failure("Installation timeout (60s)");
  } catch (const Exception& error) {
    co_return failure("Installation exception: " + error.text());
  }
}

Task<Map> install_from_registry(Client self, Value slug, Value version, bool /*force*/) {
  try {
    if (!registry::has_aiohttp()) {
      co_return failure("Missing aiohttp library，Please install: pip install aiohttp");
    }
    const Download fetched = co_await download(slug);
    if (const auto* refusal = std::get_if<Unavailable>(&fetched)) {
      co_return failure(refusal->reason);
    }

    const auto& package = std::get<Package>(fetched);
    const Path target = self.skills_dir() / slug;
    unpack(package, target);
    self.call("_link_to_aiskills", slug, target);
    co_return conclude(self, slug, package.version.or_else(version).or_else(""), kRegistry);
  } catch (const Exception& error) {
    co_return failure("API installation failed: " + error.text());
  }
}

}  // namespace orvalle::market_client
