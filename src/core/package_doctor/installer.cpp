#include "core/package_doctor/installer.hpp"

#include <algorithm>

#include "host/logger.hpp"
#include "support/process.hpp"
#include "support/system.hpp"

namespace orvalle::package_doctor {
namespace {

// What comes from these is run unasked, so their certificates are always checked.
constexpr const char* kChinaIndex = "https://pypi.tuna.tsinghua.edu.cn/simple";
constexpr const char* kFallbackIndex = "https://mirrors.aliyun.com/pypi/simple/";

constexpr int kSecondsPerRun = 180;

bool wants_china_index() {
  const List yes{"1", "true", "yes", "cn"};
  if (yes.contains(environment("ORVALLE_PIP_MIRROR").lower())) return true;
  const Text language = environment("LANG").lower();
  return language.contains("zh_cn") || language.contains("chinese") ||
         environment("LC_ALL").lower().contains("zh_cn");
}

bool is_installed(const Value& pip_name) {
  try {
    library("importlib.metadata").call("distribution", pip_name);
    return true;
  } catch (const Exception&) {
    return false;
  }
}

struct Run {
  enum Outcome { installed, already_there, failed, timed_out };

  Outcome outcome;
  Text error;
};

// One interpreter's pip, asked for one set of packages.
class Pip {
 public:
  Pip(Value python, const List& names)
      : python_(std::move(python)), names_(names.as<std::vector<Text>>()) {}

  Run install(const Value& options) const {
    const List command{python_, "-m", "pip", "install", "--quiet", "--disable-pip-version-check"};
    command.extend(options);
    command.extend(names_);
    try {
      const ProcessOutput output = run_process(command, kSecondsPerRun);
      library("importlib").call("invalidate_caches");  // or the next import may miss what is new
      if (output.status == 0) return {Run::installed};
      if (had_nothing_to_do(output)) return {Run::already_there};
      return {Run::failed, output.err.strip()};
    } catch (const Exception& error) {
      return {timed_out(error) ? Run::timed_out : Run::failed, error.text()};
    }
  }

 private:
  // pip's word alone is not enough: it may be about one package of several, or a dependency.
  bool had_nothing_to_do(const ProcessOutput& output) const {
    const Text phrase = "Requirement already satisfied";
    return (output.out.contains(phrase) || output.err.contains(phrase)) &&
           std::ranges::all_of(names_, is_installed);
  }

  Value python_;
  std::vector<Text> names_;
};

// An ordinary install, then the two ways round an interpreter that refuses one.
std::array<List, 3> install_modes() {
  return {List(), List{"--break-system-packages"}, List{"--user"}};
}

}  // namespace

Value python_executable() { return library("sys").attr("executable"); }

bool is_skip_deps() { return environment("ORVALLE_SKIP_DEPS") == "1"; }

List pip_index_args() { return wants_china_index() ? List{"-i", kChinaIndex} : List(); }

Installation pip_install(const List& pip_names, const Value& /*category*/) {
  const Value module = this_module();
  const Text packages = join(" ", pip_names);
  if (module.call("_is_skip_deps")) {
    host::logger().debug("Skipped dependency install (--skip-deps): " + packages);
    return {true, "Skipped: " + packages};
  }

  const Pip pip(module.call("_get_python_executable"), pip_names);
  const List mirror = List::from(module.call("_get_pip_index_args"));
  Text last_error;
  for (const List& mode : install_modes()) {
    const Run run = pip.install(mode + mirror);
    if (run.outcome == Run::installed) return {true, "Installed: " + packages};
    if (run.outcome == Run::already_there) return {true, "Ready: " + packages};
    last_error = run.outcome == Run::timed_out ? Text("Install timed out (180s)") : run.error;
  }

  if (mirror.empty()) {
    host::logger().info("Default source failed, trying Aliyun mirror: " + packages);
    const Run run = pip.install(List{"-i", kFallbackIndex});
    if (run.outcome == Run::installed || run.outcome == Run::already_there) {
      return {true, "Installed (Aliyun mirror): " + packages};
    }
    last_error = run.error;
  }
  return {false, format("Install failed: {} - {}", packages, last_error)};
}

}  // namespace orvalle::package_doctor
