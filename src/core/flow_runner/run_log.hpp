// The module's logger as everything inside a run must use it: with the run's secrets hidden.
#pragma once

#include "core/flow_runner/secrets.hpp"

namespace orvalle::flow_runner {

class RunLog {
 public:
  explicit RunLog(const Value& context) : mask_(context) {}

  const SecretMask& mask() const { return mask_; }

  // Each level takes a printf-style format and its arguments.
  template <class... Args>
  void debug(const Text& pattern, const Args&... args) const {
    write("debug", pattern, tuple_of(args...));
  }
  template <class... Args>
  void info(const Text& pattern, const Args&... args) const {
    write("info", pattern, tuple_of(args...));
  }
  template <class... Args>
  void warning(const Text& pattern, const Args&... args) const {
    write("warning", pattern, tuple_of(args...));
  }
  template <class... Args>
  void error(const Text& pattern, const Args&... args) const {
    write("error", pattern, tuple_of(args...));
  }

 private:
  void write(const char* level, const Text& pattern, const Value& arguments) const;

  SecretMask mask_;
};

// Log lines print step ids with "%d", but an id may be a text: a format that suits `step_id`.
Text format_for_id(const Text& pattern, const Value& step_id);

}  // namespace orvalle::flow_runner
