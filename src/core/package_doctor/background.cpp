#include "core/package_doctor/background.hpp"

#include "host/logger.hpp"
#include "support/scope.hpp"
#include "support/text.hpp"

namespace orvalle::package_doctor {
namespace {

constexpr double kPollSeconds = 0.5;

bool is_done() { return this_module().attr(kDoneFlag).as<bool>(); }
bool is_running() { return this_module().attr(kRunningFlag).as<bool>(); }

// No Python code runs between the test and the set, so the GIL makes them one step.
bool claim() {
  if (is_done() || is_running()) return false;
  this_module().set_attr(kRunningFlag, true);
  return true;
}

void do_check() {
  const Finally finish([] {
    this_module().set_attr(kDoneFlag, true);  // first: a waiter reads it once the other is clear
    this_module().set_attr(kRunningFlag, false);
  });
  try {
    this_module().call("check_and_install_deps", "auto_fix"_a = true, "silent"_a = true);
  } catch (const Exception& error) {
    host::logger().warning("background dependency check failed: " + error.text());
  }
}

}  // namespace

void start_background_check() {
  if (!claim()) return;
  try {
    const Value thread = library("threading")
                             .call("Thread", "target"_a = make_function("_do_check", &do_check),
                                   "daemon"_a = true, "name"_a = "package-doctor");
    thread.call("start");
  } catch (const Exception&) {
    this_module().set_attr(kRunningFlag, false);  // no thread will; a later call may try again
    throw;
  }
  host::logger().info("background dependency check started");
}

bool wait_background_check(double timeout) {
  const Value time = library("time");
  const auto now = [&] { return time.call("monotonic").to_float(); };
  const double deadline = now() + timeout;
  while (is_running() && now() < deadline) time.call("sleep", kPollSeconds);
  return is_done();
}

}  // namespace orvalle::package_doctor
