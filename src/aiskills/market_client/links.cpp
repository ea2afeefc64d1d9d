#include "aiskills/market_client/links.hpp"

#include "host/logger.hpp"
#include "support/errors.hpp"
#include "support/module.hpp"

namespace orvalle::market_client {
namespace {

Path link_of(const Value& slug) { return Path(this_module().attr("__file__")).parent() / slug; }

}  // namespace

void link_skill(const Client&, const Value& slug, const Value& target_dir) {
  unlink_skill(slug);
  const Path link = link_of(slug);
  if (link.exists()) {
    host::logger().warning(
        format("Built-in skills directory already exists: {}，Skip symlink", slug));
    return;
  }
  try {
    // A relative target would be looked for from the link's directory.
    const Value target = Path(target_dir).call("absolute");
    link.call("symlink_to", target, "target_is_directory"_a = true);
    host::logger().info(format("Created symlink: {} -> {}", link, target));
  } catch (const Exception& error) {
    host::logger().warning(
        format("Create symlink failed: {}，Skill can still be accessed via path", error));
  }
}

void unlink_skill(const Value& slug) {
  const Path link = link_of(slug);
  if (link.is_symlink()) link.remove_file();
}

}  // namespace orvalle::market_client
