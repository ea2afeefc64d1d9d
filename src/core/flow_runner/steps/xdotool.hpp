// Keyboard input on an X display, through the program xdotool. Every call blocks, and throws when
// the program outlives its time limit. No text of the user's can be read as an option.
#pragma once

#include "support/process.hpp"

namespace orvalle::flow_runner {

class Xdotool {
 public:
  static bool is_installed();

  // The process's environment, with a DISPLAY of ":99" when it has none.
  static Map default_environment();

  // Input goes to `window_id`, or to the active window when that is empty.
  Xdotool(Value environment, Value window_id)
      : environment_(std::move(environment)), window_id_(std::move(window_id)) {}

  std::optional<Text> find_window(const Text& window_class) const;
  void activate_window() const;

  ProcessOutput press(const Text& keystroke, int seconds) const;
  ProcessOutput type(const Text& text, std::int64_t delay_ms) const;

 private:
  List input_command(const char* name) const;
  ProcessOutput run(const List& arguments, const Text& operand, int seconds) const;

  Value environment_;
  Value window_id_;
};

}  // namespace orvalle::flow_runner
