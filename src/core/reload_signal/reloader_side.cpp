#include "core/reload_signal/reloader_side.hpp"

#include "host/logger.hpp"
#include "support/asyncio.hpp"
#include "support/text.hpp"

namespace orvalle::reload_signal {
namespace {

constexpr double kPauseSeconds = 10;
constexpr double kPollSeconds = 0.1;
constexpr double kResumeSeconds = 0.3;

Task<> pause_tasks(Signaler self, std::size_t count) {
  self.requested().call("set");
  self.done().call("clear");
  host::logger().info(
      format("📡 Config reload broadcast: notified {} active tasks to pause", count));
  try {
    co_await asyncio::wait_for(self.call("_wait_all_paused"), kPauseSeconds);
  } catch (const TimeoutError&) {
    host::logger().warning(format("⚠️ Timed out waiting for tasks to pause: {}/{} paused",
                                  self.paused().size(), count));
  }
}

Task<std::size_t> begin_reload(Value /*locked*/, Signaler self, Value kind) {
  if (is_reloading(self)) {
    host::logger().warning(format("Reload already in progress (type={}), skipping", self.kind()));
    co_return 0;
  }
  self.set_reloading(true);
  self.set_attr("_reload_type", kind);
  const std::size_t count = active_task_count(self);
  if (count == 0) {
    host::logger().info("📡 Config reload broadcast: no active tasks, proceeding directly");
  } else {
    co_await pause_tasks(self, count);
  }
  co_return count;
}

}  // namespace

Task<std::size_t> request_reload(Signaler self, Value reload_type) {
  const Value kind = this_module().call("ReloadType", reload_type);  // before anything changes
  co_return co_await async_with(self.attr("_lock"), begin_reload, self, kind);
}

Task<> wait_all_paused(Signaler self) {
  while (!self.paused().call("issuperset", self.tasks())) co_await asyncio::sleep(kPollSeconds);
}

Task<> complete_reload(Signaler self) {
  self.count("_reload_version");
  self.count("_total_reloads");
  self.requested().call("clear");
  self.done().call("set");
  {
    // The reload is over even if this is cancelled; otherwise every later one would be refused.
    const Finally reopen([&] { self.set_reloading(false); });
    co_await asyncio::sleep(kResumeSeconds);
  }
  host::logger().info(format("✅ Config reload broadcast complete (version={}, total_reloads={})",
                             reload_version(self), self.attr("_total_reloads")));
}

void force_reset(const Signaler& self) {
  self.requested().call("clear");
  self.done().call("clear");
  self.set_reloading(false);
  self.paused().call("clear");
  host::logger().warning("Broadcaster state force-reset");
}

}  // namespace orvalle::reload_signal
