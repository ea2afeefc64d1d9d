// Keeps its dotted name importable. The documentation text is all that it holds.
#include "support/module.hpp"

ORVALLE_MODULE(gui_action_stub, m) {
  m.doc(R"(aiskills/gui_action_stub - Unified Action Handler（Stub）
=========================================================

This module has been reduced to a stub. The former action handler, desktop executor and browser
executor classes were removed because they depended on pynput for desktop operations, which is
Unreliable in remote environments。

Removed classes:
  - ActionResult — Operation execution result
  - parse_action() — VLM response parsing
  - do() / finish() / convert_relative_to_absolute() — Helper functions
  - AutoExecutor — Executor base class
  - DesktopExecutor — Desktop executor（Depends on pynput）
  - Browser executor — Browser executor
  - ActionHandler — Operation dispatcher

For automated operations，Please use:
  - stealth-open/navigate/click/fill for browser automation
  - screenshot + window-list + window-focus for diagnosis and status checks
)");
}
