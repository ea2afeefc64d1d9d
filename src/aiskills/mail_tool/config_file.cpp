#include "aiskills/mail_tool/config_file.hpp"

#include "host/config.hpp"
#include "host/logger.hpp"
#include "support/errors.hpp"
#include "support/files.hpp"

namespace orvalle::mail_tool {

Path config_path() { return host::data_directory() / "email_config.json"; }

Map load_config() {
  const Path path(this_module().call("_config_path"));
  try {
    if (path.exists()) return read_json(path).as<Map>();
  } catch (const Exception& error) {
    host::logger().warning("ReadEmail configurationFailed: %s", error);
  }
  return {};
}

void save_config(const Value& config) {
  const Path path(this_module().call("_config_path"));
  path.parent().make_directories();
  write_json(path, config, Access::owner_only);
  host::logger().info("Email configurationSavedto %s", path);
}

}  // namespace orvalle::mail_tool
