#include "core/flow_runner/produced_files.hpp"

#include <unordered_set>

#include "core/flow_runner/path_scanner.hpp"
#include "core/flow_runner/run_log.hpp"
#include "host/config.hpp"
#include "support/errors.hpp"
#include "support/module.hpp"

namespace orvalle::flow_runner {
namespace {

constexpr const char* kFileParameters[] = {"save_path",   "output",    "file", "path",
                                           "output_path", "file_path", "dest", "destination"};

bool holds_credentials(const Path& resolved) {
  const Path app = host::app_directory();
  const Path data = host::data_directory();
  const bool is_config_backup =
      resolved.name().starts_with("config_") && resolved.parent() == (app / "backups").resolve();
  return resolved == (app / "config.json").resolve() || is_config_backup ||
         resolved == (data / "email_config.json").resolve() ||
         resolved.is_within((data / "secrets").resolve());
}

class Findings {
 public:
  void consider(const Value& location) {
    if (!location || !considered_.insert(location).second) return;
    // Unlike Path::is_file, this takes a name too long for the system as no file.
    if (!library("os.path").call("isfile", location.is<Text>() ? location : Path(location))) return;

    const Path path(location);
    const Path resolved = path.resolve();
    if (holds_credentials(resolved) || !found_.insert(resolved).second) return;
    records_.append(Map{{"path", resolved.str()}, {"name", path.name()}});
  }

  const List& records() const { return records_; }

 private:
  std::unordered_set<Value, ValueHash> considered_;
  std::unordered_set<Value, ValueHash> found_;
  List records_;
};

bool follows_http(const Text& text, std::size_t position) {
  return position > 4 && text.slice(position - 4, position) == "http";
}

std::optional<Map> store(const Value& file, const Step& step) {
  const Text description = format("Workflow step #{} [{}] generated", step.id, step.type);
  const Value answer =
      import_from("aiskills.file_send", "store_file")(file["path"], "description"_a = description);
  if (!answer.get("success")) return std::nullopt;
  const Map record;
  for (const char* key : {"file_id", "name", "type", "size", "url", "download_url"}) {
    record.set(key, answer[key]);
  }
  return record;
}

}  // namespace

List detect_files(const Value& step_type, const Value& result, const Value& params) {
  Findings findings;
  if (step_type == "browser-screenshot") findings.consider(params.get("save_path"));
  for (const char* key : kFileParameters) {
    if (const Value value = params.get(key); value.is<Text>()) findings.consider(value);
  }
  const Text text = result.or_else("").str();
  for (const auto& [start, stop] : find_file_paths(text)) {
    if (!follows_http(text, start)) findings.consider(text.slice(start, stop));
  }
  return findings.records();
}

List register_files(const Engine& engine, const Step& step, const Value& result,
                    const Map& context) {
  const RunLog log(context);
  const List records;
  try {
    const Value params = step.render_params(engine, context);
    for (const Value& file :
         this_module().call("_detect_files_in_result", step.type, result, params)) {
      try {
        if (const std::optional<Map> record = store(file, step)) {
          records.append(*record);
          log.info("  📎 File registered: %s -> %s", file["name"], record->get("file_id"));
        }
      } catch (const Exception& error) {
        log.debug("File registration failed %s: %s", file.get("name"), error);
      }
    }
  } catch (const Exception& error) {
    log.debug("File detection error: %s", error);
  }
  return records;
}

}  // namespace orvalle::flow_runner
