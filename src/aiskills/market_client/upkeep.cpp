#include "aiskills/market_client/upkeep.hpp"

#include "aiskills/market_client/links.hpp"
#include "aiskills/market_client/scratch.hpp"
#include "aiskills/market_client/tool.hpp"
#include "host/logger.hpp"

namespace orvalle::market_client {
namespace {

Map not_installed(const Value& slug) { return failure(format("Skill {} not installed", slug)); }

// The tool keeps books of its own, but the removal does not depend on it.
Task<> let_tool_forget(Client self, Value slug) {
  try {
    co_await tool::uninstall(self, slug);
  } catch (const Exception&) {
  }
}

}  // namespace

Task<Map> uninstall(Client self, Value slug) {
  if (!is_safe_slug(slug)) co_return not_installed(slug);
  restore_set_aside(self.skills_dir(), slug);
  const Path target = self.skills_dir() / slug;
  if (!target.exists() && !self.record().contains(slug)) co_return not_installed(slug);

  if (self.tool()) co_await let_tool_forget(self, slug);
  try {
    if (target.exists()) target.remove_tree();
  } catch (const Exception& error) {
    host::logger().error("Delete skill directory failed: " + error.text());
    co_return failure("Delete directory failed: " + error.text());
  }
  ignore_errors([&] { unlink_skill(slug); });
  self.call("_remove_install_record", slug);
  host::logger().info(format("ClawHub skill uninstalled: {}", slug));
  co_return Map{{"ok", true}, {"slug", slug}};
}

Task<Map> update(Client self, Value slug) {
  if (slug && !is_safe_slug(slug)) co_return not_installed(slug);
  if (!self.tool()) co_return failure("clawhub CLI unavailable，Cannot update");
  if (slug) {
    restore_set_aside(self.skills_dir(), slug);
  } else {
    restore_all_set_aside(self.skills_dir());
  }
  try {
    const ToolRun run = co_await tool::update(self, slug);
    if (!run.succeeded()) co_return failure("Update failed: " + run.excerpt());
    co_return Map{{"ok", true}, {"output", run.out()}};
  } catch (const Exception& error) {
    co_return failure("Update failed: " + error.text());
  }
}

}  // namespace orvalle::market_client
