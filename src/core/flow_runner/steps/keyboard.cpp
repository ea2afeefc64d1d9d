#include "core/flow_runner/steps/keyboard.hpp"

#include "core/flow_runner/run_log.hpp"
#include "core/flow_runner/steps/page_input.hpp"
#include "core/flow_runner/steps/parameters.hpp"
#include "core/flow_runner/steps/xdotool.hpp"

namespace orvalle::flow_runner {
namespace {

constexpr double kAfterActivating = 0.2;
constexpr double kAfterClearing = 0.15;
constexpr int kPressSeconds = 10;
constexpr int kClearSeconds = 5;
constexpr std::size_t kShownLength = 50;

void pause(double seconds) {
  if (seconds > 0) library("time").call("sleep", seconds);
}

Text shown(const Text& typed) {
  const Text text = LentLog::current().mask().hide(typed);
  return text.size() > kShownLength ? text.head(kShownLength) + "..." : text;
}

Value key_of(const Map& params) {
  return required(params, "key", "key parameter cannot be empty when mode=key");
}

struct Typing {
  explicit Typing(const Map& params)
      : text(required(params, "text", "text parameter cannot be empty when mode=type")),
        clear(params.get("clear", true)),
        delay_ms(whole_number(params.get("delay").or_else(50))) {}

  Value text;
  Value clear;
  std::int64_t delay_ms;
};

// One execution of the step.
class Keyboard {
 public:
  Keyboard(const Engine& engine, const Map& params)
      : engine_(engine),
        params_(params),
        mode_(params.get("mode").or_else("key").as<Text>().strip().lower()),
        wait_(params.get("wait").or_else(0.5).to_float()) {}

  std::optional<Value> try_in_page(const Value& page) const {
    if (page.is_none()) return std::nullopt;
    try {
      if (mode_ == "key") {
        return engine_.call("_keyboard_via_browser", page, key_of(params_), wait_);
      }
      if (mode_ == "type") {
        const auto [text, clear, delay_ms] = Typing(params_);
        return engine_.call("_keyboard_type_via_browser", page, text, clear, delay_ms, wait_);
      }
    } catch (const Exception& error) {
      LentLog::current().warning(
          mode_ == "key" ? "Browser keyboard operation failed, falling back to xdotool: %s"
                         : "Browser text input failed, falling back to xdotool: %s",
          error);
    }
    return std::nullopt;
  }

  Value on_display() const {
    if (!Xdotool::is_installed()) {
      throw RuntimeError(
          "xdotool not installed, cannot perform keyboard operation."
          "Please install: apt-get install xdotool");
    }
    const Map environment = Xdotool::default_environment();
    const Value window_id = activate_window(environment);
    if (mode_ == "key") {
      return engine_.call("_keyboard_xdotool_key", key_of(params_), window_id, wait_, environment);
    }
    if (mode_ == "type") {
      const auto [text, clear, delay_ms] = Typing(params_);
      return engine_.call("_keyboard_xdotool_type", text, window_id, clear, delay_ms, wait_,
                          environment);
    }
    throw ValueError(format("Unsupported keyboard operation mode: {}, options: key, type", mode_));
  }

 private:
  // The id of the step's "window"; None leaves the input to the active one.
  Value activate_window(const Map& environment) const {
    const Value window_class = params_.get("window");
    if (!window_class) return None;
    Value window_id;
    try {
      window_id = Xdotool(environment, None).find_window(window_class.as<Text>());
      if (window_id) {
        Xdotool(environment, window_id).activate_window();
        pause(kAfterActivating);
      }
    } catch (const Exception& error) {
      LentLog::current().warning("Failed to find window [%s]: %s, using current active window",
                                 window_class, error);
    }
    return window_id;
  }

  const Engine& engine_;
  const Map& params_;
  Text mode_;
  double wait_;
};

}  // namespace

Task<Value> keyboard_step(Engine self, Map params, Value context) {
  const LentLog lent(context);  // what is typed may be a secret
  const Keyboard keyboard(self, params);
  const std::optional<Value> result = keyboard.try_in_page(context.get("browser_page"));
  co_return result.has_value() ? *result : keyboard.on_display();
}

Text press_in_page(const Engine&, const Value& page, const Text& key, double wait) {
  PageInput(page).press(page_keystroke(key));
  pause(wait);
  LentLog::current().info("Browser key press: %s", key);
  return "Key pressed (browser): " + key;
}

Text type_in_page(const Engine&, const Value& page, const Text& text, bool clear,
                  std::int64_t delay_ms, double wait) {
  const PageInput input(page);
  if (clear) {
    input.clear();
    pause(kAfterClearing);
  }
  if (delay_ms > 0) {
    for (std::size_t at = 0; at < text.size(); ++at) {
      if (at > 0) pause(delay_ms / 1000.0);
      input.insert(text.slice(at, at + 1));
    }
  } else {
    input.insert(text);
  }
  pause(wait);
  LentLog::current().info("Browser keyboard input: %s", shown(text));
  return "Text input (browser): " + shown(text);
}

Text press_on_display(const Engine&, const Text& key, const Value& window_id, double wait,
                      const Value& environment) {
  const Text keystroke = x11_keystroke(key);
  const ProcessOutput output = Xdotool(environment, window_id).press(keystroke, kPressSeconds);
  pause(wait);
  if (output.status != 0) throw RuntimeError("xdotool key execution failed: " + output.err.strip());
  LentLog::current().info("Key press: %s (xdotool: %s)", key, keystroke);
  return "Key pressed: " + key;
}

Text type_on_display(const Engine&, const Text& text, const Value& window_id, bool clear,
                     std::int64_t delay_ms, double wait, const Value& environment) {
  const Xdotool xdotool(environment, window_id);
  if (clear) {
    for (const char* keystroke : {"ctrl+a", "BackSpace"}) {
      xdotool.press(keystroke, kClearSeconds);
      pause(kAfterClearing);
    }
  }
  const ProcessOutput output = xdotool.type(text, delay_ms);
  pause(wait);
  if (output.status != 0) {
    throw RuntimeError("xdotool type execution failed: " + output.err.strip());
  }
  LentLog::current().info("Keyboard text input: %s (delay=%dms)", shown(text), delay_ms);
  return "Text input: " + shown(text);
}

}  // namespace orvalle::flow_runner
