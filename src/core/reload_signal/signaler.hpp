// A ReloadSignaler: what it keeps, and what it tells about itself.
//
// One reload goes like this, all of it on one event loop:
//
//   the reloader                    each registered task
//   request_reload(kind)
//     waits for the pauses          check_and_wait(id) pauses
//   applies the change
//   complete_reload()               check_and_wait(id) returns (True, kind)
//
// Every wait is bounded, so neither side can hold up the other for good.
#pragma once

#include "support/containers.hpp"

namespace orvalle::reload_signal {

class Signaler : public Value {
 public:
  static constexpr const char* kTypeName = "ReloadSignaler";
  static bool accepts(const Value&) noexcept { return true; }  // judged by its attributes
  Signaler(Unchecked, Value signaler) : Value(std::move(signaler)) {}

  // Two asyncio events, never both set.
  Value requested() const { return attr("_reload_requested"); }
  Value done() const { return attr("_reload_done"); }

  Map tasks() const { return attr("_active_tasks").as<Map>(); }  // a TaskCheckpoint for each id
  Value paused() const { return attr("_paused_tasks"); }         // a set of those ids

  // The ReloadType of the latest accepted request.
  Value kind() const { return attr("_reload_type"); }

  void set_reloading(bool reloading) const { set_attr("_reloading", reloading); }
  void count(const char* counter) const { set_attr(counter, attr(counter) + 1); }
};

void construct(const Signaler& self);

Value reload_version(const Signaler& self);
bool is_reloading(const Signaler& self);
std::size_t active_task_count(const Signaler& self);
Map get_stats(const Signaler& self);

// The callbacks are only kept; nothing here calls them.
void on_reload(const Signaler& self, const Value& callback);
void remove_reload_callback(const Signaler& self, const Value& callback);

}  // namespace orvalle::reload_signal
