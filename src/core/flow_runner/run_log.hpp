// The module's logger as everything inside a run must use it: with the run's secrets hidden.
#pragma once

#include "core/flow_runner/secrets.hpp"
#include "support/module.hpp"

namespace orvalle::flow_runner {

class RunLog {
 public:
  explicit RunLog(const Value& context) : mask_(context) {}

  const SecretMask& mask() const { return mask_; }

  // Each level takes a printf-style format and its arguments.
  template <class... Args>
  void debug(const Text& pattern, const Args&... args) const {
    write("debug", pattern, args...);
  }
  template <class... Args>
  void info(const Text& pattern, const Args&... args) const {
    write("info", pattern, args...);
  }
  template <class... Args>
  void warning(const Text& pattern, const Args&... args) const {
    write("warning", pattern, args...);
  }
  template <class... Args>
  void error(const Text& pattern, const Args&... args) const {
    write("error", pattern, args...);
  }

 private:
  template <class... Args>
  void write(const char* level, const Text& pattern, const Args&... args) const {
    const Value logger = this_module().attr("logger");
    if (const auto line = mask_.empty() ? std::nullopt : censored(pattern, tuple_of(args...))) {
      logger.call(level, "%s", *line);
    } else {
      logger.call(level, pattern, args...);
    }
  }

  // The finished line with its secrets hidden, if it has any.
  std::optional<Text> censored(const Text& pattern, const Value& arguments) const;

  SecretMask mask_;
};

// Some of the engine's methods are not handed the run context, yet may come across its secrets. For
// as long as a LentLog lives, they get the run's log from `current`. It belongs to the thread, so
// it must not be held across a co_await.
class LentLog {
 public:
  explicit LentLog(const Value& context);
  ~LentLog();
  LentLog(const LentLog&) = delete;
  LentLog& operator=(const LentLog&) = delete;

  static RunLog current();  // hides nothing when none is lent

 private:
  RunLog log_;
  const RunLog* earlier_;
};

// Log lines print step ids with "%d", but an id may be a text, or a value that "%d" refuses: then
// the format prints it with "%s".
Text format_for_id(const Text& pattern, const Value& step_id);

}  // namespace orvalle::flow_runner
