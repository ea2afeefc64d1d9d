// vosk's small Chinese model, which is downloaded on first use.
#include "core/vox/engine.hpp"
#include "core/vox/wav.hpp"
#include "host/logger.hpp"
#include "support/json.hpp"
#include "support/scope.hpp"

namespace orvalle::vox {
namespace {

constexpr const char* kArchiveUrl =
    "https://alphacephei.com/vosk/models/vosk-model-small-cn-0.22.zip";
constexpr const char* kArchiveTopFolder = "vosk-model-small-cn-0.22";

// The event loop is held up meanwhile, so a server that falls silent must not be waited for.
constexpr int kSilenceSeconds = 60;

void download(const Path& archive) {
  const Value request =
      library("urllib.request").call("urlopen", kArchiveUrl, "timeout"_a = kSilenceSeconds);
  with(request, [&](const Value& response) {
    with(archive.call("open", "wb"),
         [&](const Value& file) { library("shutil").call("copyfileobj", response, file); });
  });
}

// zipfile keeps every member below `directory`, whatever its name, and makes no links.
void unpack(const Path& archive, const Path& directory) {
  with(library("zipfile").call("ZipFile", archive),
       [&](const Value& members) { members.call("extractall", directory); });
}

// The model gets its name only once it is whole, so a half-unpacked one is never loaded.
void fetch_model(const Path& folder) {
  host::logger().info("Downloading vosk Chinese model...");
  folder.parent().make_directories();
  const Path archive = folder.with_name(folder.name() + ".zip");
  const Path unpacked = folder.with_name(kArchiveTopFolder);
  try {
    download(archive);
    unpack(archive, folder.parent());
    if (unpacked.is_dir() && !folder.exists()) unpacked.rename_to(folder);
    archive.remove_file();
  } catch (const Exception& error) {
    host::logger().warning("vosk model download failed: " + error.text());
  }
}

// None when the model cannot be had.
Value shared_model(const Value& load_model) {
  if (this_module().attr("_vosk_model").is_none()) {
    const Path folder = models_directory() / "vosk" / "vosk-model-cn";
    if (!folder.exists()) fetch_model(folder);
    if (folder.exists()) this_module().set_attr("_vosk_model", load_model(folder.str()));
  }
  return this_module().attr("_vosk_model");
}

// The recogniser takes any bytes for samples and hears words in the noise, so it gets only these.
std::optional<Value> samples_of(const Value& audio, const Value& audio_format) {
  if (audio_format == "pcm" || audio_format == "raw") return audio;
  return speech_samples(this_module().call("_convert_to_wav", audio, audio_format));
}

Text recognise(const Value& audio, const Value& audio_format) {
  const Value load_model = import_from("vosk", "Model");
  const Value make_recogniser = import_from("vosk", "KaldiRecognizer");
  const Value model = shared_model(load_model);
  if (!model) return {};
  const std::optional<Value> samples = samples_of(audio, audio_format);
  if (!samples) return {};
  const Value recogniser = make_recogniser(model, kSampleRate);
  recogniser.call("AcceptWaveform", *samples);
  return json::parse(recogniser.call("Result")).get("text", "").as<Text>().strip();
}

}  // namespace

Task<Value> vosk_engine(Value audio, Value audio_format) {
  try {
    co_return recognised(recognise(audio, audio_format), "vosk");
  } catch (const ImportError&) {
    host::logger().debug("vosk not installed, skipping");
  } catch (const Exception& error) {
    host::logger().warning("vosk transcription failed: " + error.text());
  }
  co_return None;
}

}  // namespace orvalle::vox
