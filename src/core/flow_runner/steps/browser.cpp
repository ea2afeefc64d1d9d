#include "core/flow_runner/steps/browser.hpp"

#include "core/flow_runner/run_log.hpp"
#include "core/flow_runner/step.hpp"
#include "core/flow_runner/steps/parameters.hpp"
#include "support/path.hpp"

namespace orvalle::flow_runner {
namespace {

Value open_page(const Value& context) {
  Value page = context.get("browser_page");
  if (page.is_none()) {
    throw RuntimeError("Browser page not open, please execute browser-open step first");
  }
  return page;
}

List lines_of(const Value& elements, const Value& attribute) {
  const List lines;
  for (const Value& element : elements) {
    if (attribute == "text") {
      lines.append(element.attr("text"));
    } else if (const Value value = element.call("attr", attribute)) {
      lines.append(value.str());
    }
  }
  return lines;
}

}  // namespace

Text browser_open_step(const Engine&, const Map& params, const Value& context) {
  const Value url = params.get("url", "");
  try {
    const Value open = import_from("aiskills.browser_stealth", "open_stealth_browser");
    const Value page = open("url"_a = url, "profile"_a = params.get("profile").or_else(None));
    if (!page) throw RuntimeError("no page was opened");
    context.set("browser_page", page);
    return format("Browser opened: {}", url);
  } catch (const ImportError&) {
    RunLog(context).warning("aiskills.browser_stealth unavailable, simulating open");
    return format("[Simulated] Browser opened: {}", url);
  } catch (const Exception& error) {
    throw RuntimeError(format("Browser launch failed: {}", error), error);
  }
}

Text browser_extract_step(const Engine&, const Map& params, const Value& context) {
  const Value page = open_page(context);
  try {
    if (!page.is_instance(import_from("DrissionPage", "ChromiumPage"))) {
      throw RuntimeError("Current browser object type does not support extraction");
    }
    const Value elements = page.call("eles", params.get("selector", ""));
    if (!elements) return "(No matching elements found)";

    const List lines = lines_of(elements, params.get("attribute", "text"));
    const Text text = join("\n", lines);
    const RunLog log(context);
    log.info("Extracted %d elements: %s", lines.size(), log.mask().excerpt(text, 200));
    return log.mask().shorten(text, kResultLimit);
  } catch (const ImportError&) {
    throw RuntimeError("DrissionPage not installed, cannot perform extraction");
  } catch (const Exception& error) {
    throw RuntimeError(format("Page extraction failed: {}", error), error);
  }
}

Text browser_screenshot_step(const Engine&, const Map& params, const Value& context) {
  const Value save_path = required(params, "save_path", "save_path cannot be empty");
  const Value page = open_page(context);
  try {
    Path(save_path).parent().make_directories();
    page.call("get_screenshot", "path"_a = save_path, "full_page"_a = true);
    return format("Screenshot saved: {}", save_path);
  } catch (const Exception& error) {
    throw RuntimeError(format("Screenshot failed: {}", error), error);
  }
}

}  // namespace orvalle::flow_runner
