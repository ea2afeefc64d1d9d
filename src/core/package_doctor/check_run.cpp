#include "core/package_doctor/check_run.hpp"

#include <algorithm>

#include "core/package_doctor/presence.hpp"
#include "host/logger.hpp"

namespace orvalle::package_doctor {
namespace {

// The missing packages of one category, which share an installer run.
struct Batch {
  Text category;
  std::vector<Dependency> rows;

  List pip_names() const {
    List names;
    for (const Dependency& row : rows) names.append(row.pip_name);
    return names;
  }
};

class CheckRun {
 public:
  explicit CheckRun(bool silent) : silent_(silent) {}

  // Rows for another platform are recorded whether or not their category is selected.
  void survey(const Value& categories) {
    for (const Dependency& row : dependencies()) {
      if (!row.applies_here()) {
        skip(row);
      } else if (!categories || categories.contains(row.category)) {
        test(row);
      }
    }
  }

  void install_missing() {
    if (missing_ == 0) return;
    log("info", "Starting auto-install of {} missing dependencies...", missing_);
    for (const Batch& batch : batches_) install(batch);
    log("info", "Dependency check complete: {}/{} ready, {} newly installed, {} failed", available_,
        checked(), installed_, failed_);
  }

  void leave_missing() const {
    if (missing_ == 0) return;
    log("info", "Skipping install of {} missing dependencies (--skip-deps)", missing_);
  }

  Map result() const {
    return {{"checked", checked()},    {"available", available_}, {"missing", missing_},
            {"installed", installed_}, {"failed", failed_},       {"skipped_platform", skipped_},
            {"details", details_},     {"browser", "not_checked"}};
  }

 private:
  int checked() const { return available_ + missing_; }

  void skip(const Dependency& row) {
    ++skipped_;
    const Text reason = format("Platform mismatch (required: {}, current: {})",
                               row.record.attr("platform"), platform_name());
    details_.set(row.import_name, Map{{"status", "skipped"}, {"reason", reason}});
  }

  void test(const Dependency& row) {
    if (is_present(row)) {
      ++available_;
      details_.set(row.import_name, Map{{"status", "available"}});
      log("debug", "Dependency ready: {}", row.import_name);
      return;
    }
    ++missing_;
    details_.set(
        row.import_name,
        Map{{"status", "missing"}, {"pip_name", row.pip_name}, {"category", row.category}});
    enqueue(row);
    log("info", "Missing dependency: {} (pip: {}, category: {})", row.import_name, row.pip_name,
        row.category);
  }

  // A package that several categories need is installed once, with the first of them.
  void enqueue(const Dependency& row) {
    if (std::ranges::count(queued_, row.pip_name) > 0) return;
    queued_.push_back(row.pip_name);
    auto batch = std::ranges::find(batches_, row.category, &Batch::category);
    if (batch == batches_.end()) batch = batches_.insert(batch, {row.category});
    batch->rows.push_back(row);
  }

  void install(const Batch& batch) {
    const Value outcome = this_module().call("_pip_install", batch.pip_names(), batch.category);
    const bool succeeded = outcome[0].as<bool>();
    const Value message = outcome[1];
    for (const Dependency& row : batch.rows) {
      const Value entry = details_[row.import_name];
      if (succeeded) {
        ++installed_;
        entry.set("status", "installed");
        log("info", "  ✓ Installed: {} ({})", row.import_name, row.category);
      } else {
        ++failed_;
        entry.set("status", "install_failed");
        entry.set("error", message);
        log("warning", "  ✗ Install failed: {} - {}", row.import_name, message);
      }
    }
  }

  template <class... Args>
  void log(const char* level, const char* pattern, const Args&... args) const {
    if (!silent_) this_module().attr("logger").call(level, format(pattern, args...));
  }

  bool silent_;
  int available_ = 0;  // these three count rows
  int missing_ = 0;
  int skipped_ = 0;
  int installed_ = 0;  // these two count pip names
  int failed_ = 0;
  Map details_;
  std::vector<Text> queued_;
  std::vector<Batch> batches_;
};

bool installing_is_off() { return this_module().call("_is_skip_deps").as<bool>(); }

}  // namespace

Map check_and_install(const Value& categories, bool auto_fix, bool silent) {
  const bool switched_off = installing_is_off();
  CheckRun run(silent);
  run.survey(categories);
  if (switched_off) {
    run.leave_missing();
  } else if (auto_fix) {
    run.install_missing();
  }
  return run.result();
}

bool ensure_skill_deps(const Value& skill_category) {
  if (installing_is_off()) {
    host::logger().debug(
        format("Skipped skill dependency check (--skip-deps): {}", skill_category));
    return true;
  }
  const Value result =
      this_module().call("check_and_install_deps", "categories"_a = set_from(List{skill_category}),
                         "auto_fix"_a = true, "silent"_a = true);
  return result["failed"] == 0 && result["missing"] == result["installed"];
}

}  // namespace orvalle::package_doctor
