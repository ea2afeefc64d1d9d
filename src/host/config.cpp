#include "host/config.hpp"

namespace orvalle::host {

Value app_config() { return import_from("config", "get_config")().attr("config"); }

Path app_directory() { return Path::home() / ".orvalle"; }
Path data_directory() { return app_directory() / "data"; }

}  // namespace orvalle::host
