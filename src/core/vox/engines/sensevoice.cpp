// SenseVoiceSmall, run on the CPU through funasr.
#include "core/vox/engine.hpp"
#include "core/vox/wav.hpp"
#include "host/logger.hpp"
#include "support/files.hpp"
#include "support/regex.hpp"
#include "support/scope.hpp"

namespace orvalle::vox {
namespace {

constexpr const char* kModelId = "iic/SenseVoiceSmall";
constexpr const char* kModelScopeCache = "~/.cache/modelscope/hub/models/iic/SenseVoiceSmall";

// The model marks language, mood and sounds with tags such as <|zh|>.
constinit const Regex kTag(R"(<\|[^|]+\|>)");

void quieten_model_hub() {
  const Value variables = library("os").attr("environ");
  variables.call("setdefault", "HF_HUB_DISABLE_TELEMETRY", "1");
  variables.call("setdefault", "HF_HUB_DISABLE_PROGRESS_BARS", "1");
}

bool has_entries(const Path& directory) {
  return library("os.path").call("isdir", directory) && !directory.children().empty();
}

bool is_cache_litter(const Text& name) {
  return name.ends_with(".tmp") || name == ".lock" || name == "__pycache__";
}

// `directory` is empty, so there is nothing in the way.
void copy_model(const Path& cache, const Path& directory) {
  host::logger().info(format("Copying SenseVoice model: {} -> {}", cache, directory));
  for (const Path& entry : cache.children()) {
    if (is_cache_litter(entry.name())) continue;
    library("shutil").call(entry.is_dir() ? "copytree" : "copy2", entry, directory / entry.name());
  }
}

// Fills the model's directory from ModelScope's cache. Without one, funasr fetches the model.
Path prepare_directory() {
  const Path directory = models_directory() / "sensevoice";
  if (has_entries(directory)) return directory;
  directory.make_directories();
  if (const Path cache = Path(kModelScopeCache).expand_user(); has_entries(cache)) {
    copy_model(cache, directory);
  } else {
    host::logger().info("Downloading SenseVoice model for the first time...");
  }
  return directory;
}

Value shared_model() {
  const Value make_model = import_from("funasr", "AutoModel");
  Value model = this_module().attr("_sensevoice_model");
  if (model.is_none()) {
    model = make_model("model"_a = kModelId, "model_dir"_a = prepare_directory().str(),
                       "device"_a = "cpu", "disable_pbar"_a = true, "disable_update"_a = true);
    this_module().set_attr("_sensevoice_model", model);
    host::logger().info("SenseVoice model loaded (iic/SenseVoiceSmall, CPU, local cache)");
  }
  return model;
}

// The model wants a file. It holds someone's voice, so it is new, unguessable and the owner's
// alone.
Value run_model(const Value& model, const Value& wav) {
  const Value file = library("tempfile")
                         .call("NamedTemporaryFile", "prefix"_a = "orvalle_vox_",
                               "suffix"_a = ".wav", "delete"_a = false);
  const Text path = file.attr("name").as<Text>();
  const Finally remove([&] { ignore_errors([&] { remove_temporary(path); }); });
  with(file, [&](const Value& opened) { opened.call("write", wav); });
  return model.call("generate", "input"_a = path, "cache"_a = Map(), "language"_a = "auto",
                    "use_itn"_a = true, "batch_size_s"_a = 300);
}

// funasr answers with a list of maps; a list of lists of maps or texts is understood as well.
Text transcript_in(const Value& answer) {
  if (!answer || !answer[0]) return {};
  const Value item = answer[0].is<Map>() ? answer[0] : answer[0][0];
  return kTag.replace(item.is<Map>() ? item["text"] : Value(item.str()), "").strip();
}

Text recognise(const Value& audio, const Value& audio_format) {
  quieten_model_hub();
  const Value model = shared_model();
  const Value wav = this_module().call("_convert_to_wav", audio, audio_format);
  if (has_wav_header(wav)) return transcript_in(run_model(model, wav));
  host::logger().warning(format("SenseVoice skipped: invalid WAV data (size={}, header={})",
                                wav.size(), wav.slice(0, 12).call("hex")));
  return {};
}

void report(const Text& error) {
  const bool blame_ffmpeg = error.lower().contains("ffmpeg") || error.contains("No such file");
  const Text prefix = blame_ffmpeg ? "SenseVoice failed (missing ffmpeg): " : "SenseVoice failed: ";
  host::logger().warning(prefix + error);
}

}  // namespace

Task<Value> sensevoice_engine(Value audio, Value audio_format) {
  try {
    co_return recognised(recognise(audio, audio_format), "sensevoice");
  } catch (const ImportError&) {
    host::logger().debug(
        "SenseVoice (funasr) not installed, skipping. Install: pip install funasr torch torchaudio");
  } catch (const Exception& error) {
    report(error.text());
  }
  co_return None;
}

}  // namespace orvalle::vox
