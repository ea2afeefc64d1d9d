#include "core/flow_runner/steps/key_names.hpp"

namespace orvalle::flow_runner {
namespace {

struct KeyName {
  const char* written;
  const char* x11;
  const char* page;
  bool is_modifier = false;
};

constexpr KeyName kKeyNames[] = {
    {"enter", "Return", "Enter"},
    {"tab", "Tab", "Tab"},
    {"escape", "Escape", "Escape"},
    {"esc", "Escape", "Escape"},
    {"backspace", "BackSpace", "Backspace"},
    {"delete", "Delete", "Delete"},
    {"del", "Delete", "Delete"},
    {"arrowup", "Up", "ArrowUp"},
    {"up", "Up", "ArrowUp"},
    {"arrowdown", "Down", "ArrowDown"},
    {"down", "Down", "ArrowDown"},
    {"arrowleft", "Left", "ArrowLeft"},
    {"left", "Left", "ArrowLeft"},
    {"arrowright", "Right", "ArrowRight"},
    {"right", "Right", "ArrowRight"},
    {"home", "Home", "Home"},
    {"end", "End", "End"},
    {"pageup", "Page_Up", "PageUp"},
    {"pagedown", "Page_Down", "PageDown"},
    {"space", "space", " "},
    {"f1", "F1", "F1"},
    {"f2", "F2", "F2"},
    {"f3", "F3", "F3"},
    {"f4", "F4", "F4"},
    {"f5", "F5", "F5"},
    {"f6", "F6", "F6"},
    {"f7", "F7", "F7"},
    {"f8", "F8", "F8"},
    {"f9", "F9", "F9"},
    {"f10", "F10", "F10"},
    {"f11", "F11", "F11"},
    {"f12", "F12", "F12"},
    {"ctrl", "ctrl", "Control", true},
    {"shift", "shift", "Shift", true},
    {"alt", "alt", "Alt", true},
    {"meta", "super", "Meta", true},
    {"cmd", "super", "Meta", true},
    {"command", "super", "Meta", true},
};

const KeyName* find_key(const Text& part) {
  const Text written = part.strip().lower();
  for (const KeyName& name : kKeyNames) {
    if (written == name.written) return &name;
  }
  return nullptr;
}

}  // namespace

PageKeystroke page_keystroke(const Text& combination) {
  std::optional<Text> key;
  std::vector<Text> modifiers;
  for (const Text& part : combination.split("+")) {
    const KeyName* const known = find_key(part);
    if (known && known->is_modifier) {
      modifiers.emplace_back(known->page);
    } else if (!key) {
      key = known ? known->page : part.strip();
    }
  }
  return {key.value_or("Enter"), modifiers};
}

Text x11_keystroke(const Text& combination) {
  std::vector<Text> names;
  for (const Text& part : combination.split("+")) {
    const KeyName* const known = find_key(part);
    names.push_back(known ? known->x11 : part.strip());
  }
  return join("+", names);
}

}  // namespace orvalle::flow_runner
