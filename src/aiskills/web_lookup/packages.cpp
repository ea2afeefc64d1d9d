#include "aiskills/web_lookup/packages.hpp"

#include "aiskills/web_lookup/advice.hpp"
#include "aiskills/web_lookup/html.hpp"
#include "host/logger.hpp"

namespace orvalle::web_lookup {
namespace {

std::optional<Text> import_failure(Packages packages) {
  try {
    import_module("requests");
    if (packages == Packages::client_and_parser) html::load_parser();
    return std::nullopt;
  } catch (const ImportError& error) {
    return error.text();
  }
}

host::SkillResult missing(const Text& reason) {
  return host::SkillResult::failure(advice("deps", reason));
}

}  // namespace

std::optional<host::SkillResult> require(Packages packages) {
  if (const auto reason = import_failure(packages)) return missing(*reason);
  return std::nullopt;
}

std::optional<host::SkillResult> install_if_missing(Packages packages, const char* warning) {
  const auto reason = import_failure(packages);
  if (!reason) return std::nullopt;
  if (warning) host::logger().warning(format("{}{}，Try auto-install...", warning, *reason));
  if (import_from("core.package_doctor", "ensure_skill_deps")("search")) return std::nullopt;
  return missing(*reason);
}

}  // namespace orvalle::web_lookup
