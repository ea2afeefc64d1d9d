#include "host/logger.hpp"

namespace orvalle::host {

void create_logger(const Module& module, const char* name) {
  module.set_attr("logger", import_from("core.logger", "get_logger")(name));
}

Logger logger() { return Logger(this_module().attr("logger")); }

}  // namespace orvalle::host
