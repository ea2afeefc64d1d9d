#include "core/package_doctor/presence.hpp"

#include <algorithm>

#include "support/errors.hpp"
#include "support/regex.hpp"

namespace orvalle::package_doctor {
namespace {

constinit const Regex kSeparator(R"([.\-])");
constinit const Regex kDigits(R"(\d+)");

// Major, minor and patch level, as Python integers because a segment may have any length.
using Version = std::array<Value, 3>;

// A segment counts for its leading digits: "1.12.0rc1" is 1.12.0, and "v1.2" is 0.2.0.
Version parse_version(const Value& text) {
  Version version{0, 0, 0};
  const std::vector<Text> segments = kSeparator.split(text);
  for (std::size_t i = 0; i < std::min(segments.size(), version.size()); ++i) {
    if (const Match digits = kDigits.match(segments[i])) {
      version[i] = builtin("int")(digits.group());
    }
  }
  return version;
}

Value declared_version(const Value& import_name, const char* fallback) {
  const Value module = library("importlib").call("import_module", import_name);
  return module.attr("__version__", fallback);
}

}  // namespace

bool is_module_available(const Value& import_name) {
  return !library("importlib.util").call("find_spec", import_name).is_none();
}

bool is_present(const Dependency& dependency) {
  return this_module().call("_is_module_available", dependency.import_name).as<bool>();
}

bool check_version(const Value& import_name, const Value& min_version) {
  if (!min_version) return true;
  try {
    return is_module_available(import_name) &&
           parse_version(declared_version(import_name, "0.0.0")) >= parse_version(min_version);
  } catch (const Exception&) {
    return true;
  }
}

Map dependency_status() {
  Map report;
  for (const Dependency& dependency : dependencies()) {
    if (!dependency.applies_here()) continue;
    const bool present = is_present(dependency);
    Value version = "";
    if (present) ignore_errors([&] { version = declared_version(dependency.import_name, ""); });
    report.set(dependency.import_name, Map{{"status", present ? "available" : "missing"},
                                           {"version", version},
                                           {"category", dependency.category},
                                           {"pip_name", dependency.pip_name}});
  }
  return report;
}

}  // namespace orvalle::package_doctor
