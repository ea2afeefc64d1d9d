// The steps that drive the run's browser page, a DrissionPage ChromiumPage. They block the event
// loop while the browser works.
#pragma once

#include "core/flow_runner/engine.hpp"

namespace orvalle::flow_runner {

// "browser-open": opens "url" and keeps the page in the context. On a host without a browser opener
// it only pretends to, and says so.
Text browser_open_step(const Engine& self, const Map& params, const Value& context);

// "browser_extract": the text, or the "attribute", of each element that "selector" matches.
Text browser_extract_step(const Engine& self, const Map& params, const Value& context);

// "browser-screenshot": writes a picture of the whole page to "save_path".
Text browser_screenshot_step(const Engine& self, const Map& params, const Value& context);

}  // namespace orvalle::flow_runner
