// The host's loggers.
#pragma once

#include "support/errors.hpp"
#include "support/module.hpp"

namespace orvalle::host {

// Each level takes a finished message, or a printf-style format with its arguments.
class Logger {
 public:
  explicit Logger(Value logger) : logger_(std::move(logger)) {}

  template <class... Args>
  void debug(const Args&... args) const {
    logger_.call("debug", args...);
  }
  template <class... Args>
  void info(const Args&... args) const {
    logger_.call("info", args...);
  }
  template <class... Args>
  void warning(const Args&... args) const {
    logger_.call("warning", args...);
  }
  template <class... Args>
  void error(const Args&... args) const {
    logger_.call("error", args...);
  }

  // An error line with the traceback of `cause`.
  void error_with_trace(const Value& message, const BaseException& cause) const {
    const Handling handling(cause);
    error(message, "exc_info"_a = true);
  }

 private:
  Value logger_;
};

// Sets the module's `logger` to the host's logger of that name.
void create_logger(const Module& module, const char* name);

// The module's `logger`, as it is now.
Logger logger();

}  // namespace orvalle::host
