#include "core/flow_runner/steps/xdotool.hpp"

#include "support/system.hpp"

namespace orvalle::flow_runner {
namespace {

constexpr int kWindowSeconds = 5;
constexpr int kTypingSeconds = 30;

}  // namespace

bool Xdotool::is_installed() { return library("shutil").call("which", "xdotool").as<bool>(); }

Map Xdotool::default_environment() {
  const Map variables = Map::from(library("os").attr("environ"));
  variables.set("DISPLAY", environment("DISPLAY", ":99"));
  return variables;
}

std::optional<Text> Xdotool::find_window(const Text& window_class) const {
  const ProcessOutput found =
      run({"search", "--onlyvisible", "--class"}, window_class, kWindowSeconds);
  const std::vector<Text> ids = found.out.split();
  if (found.status != 0 || ids.empty()) return std::nullopt;
  return ids.front();
}

void Xdotool::activate_window() const {
  run({"windowactivate", "--sync"}, window_id_.str(), kWindowSeconds);
}

ProcessOutput Xdotool::press(const Text& keystroke, int seconds) const {
  return run(input_command("key"), keystroke, seconds);
}

ProcessOutput Xdotool::type(const Text& text, std::int64_t delay_ms) const {
  const List arguments = input_command("type");
  arguments.extend(List{"--delay", Value(delay_ms).str()});
  return run(arguments, text, kTypingSeconds);
}

List Xdotool::input_command(const char* name) const {
  return window_id_ ? List{name, "--window", window_id_} : List{name};
}

ProcessOutput Xdotool::run(const List& arguments, const Text& operand, int seconds) const {
  const List command{"xdotool"};
  command.extend(arguments);
  if (operand.starts_with("-")) command.append("--");
  command.append(operand);
  return run_process(command, seconds, {{"env", environment_}, {"start_new_session", true}});
}

}  // namespace orvalle::flow_runner
