#include "core/flow_runner/steps/page_input.hpp"

#include "support/containers.hpp"

namespace orvalle::flow_runner {
namespace {

// In these scripts each "%s" is filled in as Python's % operator does it.
constexpr const char* kPress = R"js(
var el = document.activeElement || document.body;
el.focus();
var opts = {bubbles: true, cancelable: true, key: %s, code: %s};%s
el.dispatchEvent(new KeyboardEvent("keydown", opts));
el.dispatchEvent(new KeyboardEvent("keyup", opts));
if (el.tagName === "INPUT" || el.tagName === "TEXTAREA") {
  el.dispatchEvent(new Event("input", {bubbles: true}));
}
return %s;
)js";

constexpr const char* kHoldModifiers = R"js(
var mods = [%s];
opts.ctrlKey = mods.includes("Control");
opts.shiftKey = mods.includes("Shift");
opts.altKey = mods.includes("Alt");
opts.metaKey = mods.includes("Meta");)js";

constexpr const char* kClear = R"js(
var el = document.activeElement;
if (!el) return;
if (el.tagName === "INPUT" || el.tagName === "TEXTAREA") {
  el.value = "";
  el.dispatchEvent(new Event("input", {bubbles: true}));
  el.dispatchEvent(new Event("change", {bubbles: true}));
} else {
  el.focus();
  document.execCommand("selectAll", false, null);
  document.execCommand("delete", false, null);
}
)js";

constexpr const char* kInsert = R"js(
var el = document.activeElement;
if (!el) return false;
el.focus();
document.execCommand("insertText", false, %s);
return true;
)js";

Text literal(const Text& text) { return library("json").call("dumps", text).as<Text>(); }

Text fill(const Text& script, const auto&... parts) {
  return script.call("__mod__", tuple_of(parts...)).template as<Text>();
}

}  // namespace

void PageInput::press(const PageKeystroke& keystroke) const {
  std::vector<Text> modifiers;
  for (const Text& name : keystroke.modifiers) modifiers.push_back(literal(name));
  const Text hold = modifiers.empty() ? Text() : fill(kHoldModifiers, join(",", modifiers));
  const Text key = literal(keystroke.key);
  page_.call("run_js", fill(kPress, key, key, hold, literal("PRESSED:" + keystroke.key)));
}

void PageInput::clear() const { page_.call("run_js", kClear); }
void PageInput::insert(const Text& text) const {
  page_.call("run_js", fill(kInsert, literal(text)));
}

}  // namespace orvalle::flow_runner
