// The step that presses keys and types text. All of it, the pauses too, blocks the event loop.
#pragma once

#include "core/flow_runner/engine.hpp"
#include "support/task.hpp"

namespace orvalle::flow_runner {

// "keyboard": presses "key" or types "text", as "mode" says, and then waits "wait" seconds. It
// works in the run's browser page; without one, or when that fails, on the X display.
Task<Value> keyboard_step(Engine self, Map params, Value context);

// The four ways in which it does so, each giving the step's result.
Text press_in_page(const Engine& self, const Value& page, const Text& key, double wait);
Text type_in_page(const Engine& self, const Value& page, const Text& text, bool clear,
                  std::int64_t delay_ms, double wait);
Text press_on_display(const Engine& self, const Text& key, const Value& window_id, double wait,
                      const Value& environment);
Text type_on_display(const Engine& self, const Text& text, const Value& window_id, bool clear,
                     std::int64_t delay_ms, double wait, const Value& environment);

}  // namespace orvalle::flow_runner
